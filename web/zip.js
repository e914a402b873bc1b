// The page's one ZIP writer, for every ZIP it offers. Each entry's name is
// checked first: a name an unzipping program could take outside the folder
// it unzips into (a ".." or "." part, an empty part, a leading "/", a drive
// letter, a backslash) makes no ZIP at all, whatever made the name. Names
// are never keys of an object (fflate's zipSync takes one, and keeps the
// names as keys of a plain object of its own, so a file named "__proto__"
// would be lost): each file is handed to fflate's streaming ZIP writer by
// its name, one after the other, in the order given.
// A classic script (so the page works from file://) that is also a Node module.
(function (root) {
  'use strict';

  const fflate = root.fflate || require('fflate');

  // Why `name` cannot be a ZIP entry's name, or '' when it can.
  function entryNameProblem(name) {
    if (name.startsWith('/')) return 'starts with /';
    if (/^[A-Za-z]:/.test(name)) return 'starts with a drive letter';
    if (name.includes('\\')) return 'holds a backslash';
    for (const part of name.split('/')) {
      if (part === '') return 'has an empty part';
      if (part === '.' || part === '..') return 'has a ' + part + ' part';
    }
    return '';
  }

  // files: [{ name, bytes }], each put under `folder` when one is given,
  // dated `mtime` (a Date). Gives { bytes } of the ZIP, or { problem } saying
  // which name was refused and why, and no bytes.
  function zipFiles(files, folder, mtime) {
    for (const file of files) {
      const name = (folder ? folder + '/' : '') + file.name;
      const problem = entryNameProblem(name);
      if (problem !== '') return { bytes: null, problem: 'the name ' + JSON.stringify(name) + ' ' + problem };
    }
    const chunks = [];
    let failure = null;
    const archive = new fflate.Zip((error, chunk) => {
      if (error) failure = error;
      else chunks.push(chunk);
    });
    for (const file of files) {
      // fflate's own ZipDeflate streams the data through a deflater that
      // writes some small files wrongly ("invalid distance too far back");
      // its whole-buffer deflateSync, which zipSync uses, does not. So each
      // file is pushed whole and deflated in one go, by the way fflate
      // gives for a compression of one's own.
      const entry = new fflate.ZipPassThrough((folder ? folder + '/' : '') + file.name);
      entry.compression = 8;
      entry.mtime = mtime;
      entry.process = function (chunk, final) {
        this.ondata(null, fflate.deflateSync(chunk, { level: 6 }), final);
      };
      archive.add(entry);
      entry.push(file.bytes, true);
    }
    archive.end();
    if (failure) return { bytes: null, problem: String(failure.message || failure) };
    const bytes = new Uint8Array(chunks.reduce((size, chunk) => size + chunk.length, 0));
    let at = 0;
    for (const chunk of chunks) {
      bytes.set(chunk, at);
      at += chunk.length;
    }
    return { bytes, problem: '' };
  }

  const api = { entryNameProblem, zipFiles };
  if (typeof module === 'object' && module.exports) {
    module.exports = api;
  } else {
    root.PelnorZip = api;
  }
})(this);
