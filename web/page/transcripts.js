// What the tool's own module wrote, run by the worker on the map shown: its
// bytes on a console and redirected, each line end shown, next to the
// companion's verdict, which they must agree with. `box` is filled from
// `template` where the tool's module is packed; `alarm` says where the two
// disagree, before anything else.
'use strict';

function telmcksumTranscripts({ box, template, alarm }) {
  const $ = (id) => document.getElementById(id);

  // Bytes as text, each line end shown as a tag: the tool's own are CR LF,
  // and any other control byte would be a fault worth seeing. Tags, not
  // control pictures, which many fonts lack.
  const CONTROL_NAMES = { 10: 'LF', 13: 'CR' };
  function showBytes(bytes, into) {
    let text = '';
    const mark = (shown, end) => {
      into.append(text, Object.assign(document.createElement('span'),
        { className: 'eol', textContent: shown }), end);
      text = '';
    };
    for (let i = 0; i < bytes.length; ++i) {
      const byte = bytes[i];
      if (byte === 13 && bytes[i + 1] === 10) {
        mark('CR LF', '\n');
        ++i;
      } else if (byte < 32 || byte === 127) {
        mark(CONTROL_NAMES[byte] || `0x${byte.toString(16).padStart(2, '0')}`,
          byte === 10 ? '\n' : '');
      } else text += String.fromCharCode(byte);
    }
    into.append(text);
  }

  function showTranscript(pre, parts) {
    pre.replaceChildren();
    for (const { stream, bytes } of parts) {
      const into = stream === 2 ? Object.assign(document.createElement('span'),
        { className: 'stderr' }) : pre;
      showBytes(bytes, into);
      if (into !== pre) pre.append(into);
    }
  }

  const sized = (count) => `${count} byte${count === 1 ? '' : 's'}`;

  function hide() {
    alarm.hidden = true;
  }

  // The tool's runs on the map of `report`, or nothing where it is not in
  // this build.
  function show(report, tool) {
    hide();
    if (!tool) return;
    box.replaceChildren(template.content.cloneNode(true));
    const { console: onConsole, redirected } = tool;
    $('tool-build').textContent = tool.build === 'simd128'
      ? 'its simd128 form, which this browser runs' : 'its plain form';
    $('tool-result').textContent = `Return code ${redirected.returnCode}; `
      + (redirected.checksum === null ? 'no checksum.' : `checksum ${redirected.checksum}.`);
    showTranscript($('tool-console'), onConsole.parts);
    showTranscript($('tool-redirected'), redirected.parts);
    for (const [name, bytes, label] of [['stdout', redirected.stdout, 'Standard output'],
      ['stderr', redirected.stderr, 'Standard error']]) {
      $(`tool-${name}-size`).textContent = `${label}: ${sized(bytes.length)}`;
      showTranscript($(`tool-${name}`), [{ stream: name === 'stderr' ? 2 : 1, bytes }]);
      $(`tool-${name}`).hidden = bytes.length === 0;
    }
    const checksum = report.passes ? report.checksum : null;
    const wrong = [['on a console', onConsole], ['redirected', redirected]]
      .filter(([, run]) => run.returnCode !== report.return_code || run.checksum !== checksum)
      .map(([how, run]) => `${how} it gives return code ${run.returnCode} and `
        + `${run.checksum === null ? 'no checksum' : `checksum ${run.checksum}`}`);
    if (wrong.length === 0) return;
    alarm.textContent = `The tool and the report disagree: the report says return code `
      + `${report.return_code} and ${checksum === null ? 'no checksum' : `checksum ${checksum}`}, `
      + `but ${wrong.join(', and ')}. One of them is wrong; please report this map.`;
    alarm.hidden = false;
  }

  return { show, hide };
}
