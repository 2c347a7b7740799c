#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets (fuzz/corpus/<target>/) from our own demo design.

Run it again after changing the demo design; the seeds are kept in the repository.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tools"))
import make_demo_design as demo  # noqa: E402


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def main():
    write("fuzz_archive", "demo.cpz", demo.archive([("/Demo.vlp", demo.PROJECT), ("/Demo.cpf", demo.PANELS)]))
    write("fuzz_archive", "one-member.cpz", demo.archive([("/a.cpf", b"<ControlPanel/>")]))
    write("fuzz_archive", "folder-member.cpz",
          demo.archive([("/Demo.cpf", demo.PANELS), ("/Images/logo.png", b"\x89PNG\r\n\x1a\n")]))
    write("fuzz_archive", "empty.cpz", demo.archive([]))
    write("fuzz_projectfile", "demo.vlp", demo.PROJECT)
    write("fuzz_projectfile", "minimal.vlp", b'<?xml version="1.0"?><Project version="4.2"><Nodes/></Project>')
    write("fuzz_controlpanel", "demo.cpf", demo.PANELS)
    write("fuzz_controlpanel", "main-rack.cpf", demo.PANELS.replace(b"Chassis|||1", b"Chassis|||12"))


if __name__ == "__main__":
    main()
