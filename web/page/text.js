// Names and rows as the page shows them, and the name the tool reads a map
// by. The invisible format characters that steer the direction of text
// (and the line and paragraph separators) are shown as \u202e and so on,
// never obeyed, so that a file name or a row cannot turn a verdict around
// or hide part of it; the companion's JSON keeps them as they are. A
// U+FEFF at a text's start is a byte order mark, which shows nothing and
// moves nothing.
'use strict';

const TELMCKSUM_FORMAT_CHARACTERS =
  /[\u061c\u200e\u200f\u2028\u2029\u202a-\u202e\u2066-\u2069]|(?!^)\ufeff/g;

function telmcksumShown(text) {
  return String(text).replace(TELMCKSUM_FORMAT_CHARACTERS,
    (character) => `\\u${character.charCodeAt(0).toString(16).padStart(4, '0')}`);
}

// MAIN.MAP in any ASCII letter case, as the tool folds a name (a name with
// any other character never counts): the page's, and the worker's lookup
// (mapPathFor in worker.js, whose source the worker is started with).
function telmcksumIsMapName(name) {
  return name.toLowerCase() === 'main.map' && /^[\x00-\x7f]*$/.test(name);
}
