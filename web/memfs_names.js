// Joined to the module's own JavaScript (--post-js), in its scope: the
// module's in-memory file system keeps a folder's entries as properties of
// a plain object and lists them through its hasOwnProperty, so a file named
// "__proto__" became the object's prototype (left out of every listing, the
// folder then never empty and never removed) and one named "hasOwnProperty"
// stopped every listing of its folder. A disk image can hold files of such
// names, and the page puts each of its files into the stage. Every folder
// made from here on keeps its entries in an object with no prototype, and a
// folder is listed by its own entries alone, so each name is a file like any
// other. The folders made before this runs ("/", "/tmp", "/dev") hold only
// the module's own names.
(function () {
  'use strict';
  const createNode = MEMFS.createNode;
  MEMFS.createNode = function (parent, name, mode, dev) {
    const node = createNode(parent, name, mode, dev);
    if (FS.isDir(node.mode)) node.contents = Object.create(null);
    return node;
  };
  const readdir = (node) => ['.', '..', ...Object.keys(node.contents)];
  MEMFS.node_ops.readdir = readdir;
  if (MEMFS.ops_table) MEMFS.ops_table.dir.node.readdir = readdir;
})();
