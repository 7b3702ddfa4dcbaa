// Starts telmcksum-explain --lsp for the maps (the language telmmap) and
// hands them to it: the diagnostics, hovers, outline and quick fixes are
// the server's, shown by VS Code's own client.
"use strict";
const vscode = require("vscode");
const { LanguageClient } = require("vscode-languageclient/node");

let client;

function serverPath() {
  return vscode.workspace.getConfiguration("telmcksum").get("serverPath") || "telmcksum-explain";
}

function start() {
  // Over standard input and output: a plain command, since
  // TransportKind.stdio would append --stdio, which the server refuses.
  const command = serverPath();
  client = new LanguageClient(
    "telmcksum",
    "telmcksum-explain",
    { command, args: ["--lsp"] },
    { documentSelector: [{ language: "telmmap" }] },
  );
  return client.start().catch((error) => {
    vscode.window.showErrorMessage(
      `telmcksum: ${command} --lsp could not be started (the setting telmcksum.serverPath): ${error.message}`,
    );
  });
}

function activate(context) {
  context.subscriptions.push(
    vscode.workspace.onDidChangeConfiguration(async (event) => {
      if (!event.affectsConfiguration("telmcksum.serverPath")) return;
      if (client) await client.stop().catch(() => {});
      await start();
    }),
  );
  return start();
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate };
