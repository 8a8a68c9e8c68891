// The bridge script's source files pass ESLint with the configuration beside them (src/bridge/js/.eslintrc.json).
"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const path = require("node:path");
const fs = require("node:fs");

let eslint;
try {
  eslint = require("eslint");
} catch (error) {
  throw new Error("ESLint is not installed (scripts/setup.sh installs Debian's eslint; NODE_PATH must hold " +
    "/usr/share/nodejs): " + error.message);
}

const root = process.env.CORVANTA_SOURCE_DIR || path.resolve(__dirname, "../..");
const directory = path.join(root, "src/bridge/js");

// ESLint 7 and later have the ESLint class; Debian's ESLint 6 has CLIEngine.
async function lintFiles(files) {
  if (eslint.ESLint) {
    return new eslint.ESLint({ cwd: root }).lintFiles(files);
  }
  return new eslint.CLIEngine({ cwd: root }).executeOnFiles(files).results;
}

async function lintText(text, filePath) {
  if (eslint.ESLint) {
    return new eslint.ESLint({ cwd: root }).lintText(text, { filePath });
  }
  return new eslint.CLIEngine({ cwd: root }).executeOnText(text, filePath).results;
}

function problems(results) {
  return results.flatMap((result) =>
    result.messages.map((m) => `${path.relative(root, result.filePath)}:${m.line}:${m.column} ${m.ruleId} ${m.message}`));
}

test("every page-script file passes the linter", async () => {
  const files = fs.readdirSync(directory).filter((name) => name.endsWith(".js"));
  const results = await lintFiles(files.map((name) => path.join(directory, name)));
  assert.equal(results.length, files.length);
  assert.ok(files.length >= 8, files.join(" "));
  assert.deepEqual(problems(results), []);
});

test("the configuration is in force: a fault of the kind it forbids is reported", async () => {
  const text = '(function () {\n  "use strict";\n  leaked = 1;\n  var old = leaked == 2;\n})();\n';
  const found = problems(await lintText(text, path.join(directory, "probe.js")));
  for (const rule of ["no-undef", "no-var", "eqeqeq"]) {
    assert.ok(found.some((line) => line.includes(" " + rule + " ")), rule + " in " + found.join("\n"));
  }
});
