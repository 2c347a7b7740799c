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
    sets = b"""<Groups><Group id="5"><Property name="label" value="Zone levels"/></Group></Groups>
<ParameterSets><ParameterSet id="3"><Property name="label" value="Evening"/></ParameterSet></ParameterSets>
<ParameterSetLists><PanelList id="9"><Property name="label" value="Scenes"/></PanelList></ParameterSetLists>
<RCGroups><RCGroup id="0"/></RCGroups>
<Assignment>
<Group id="5"><Assign targetID="7"/></Group>
<ParameterSet id="3"><Assign targetID="8"/></ParameterSet>
<PanelList id="9"><Assign targetID="3"/></PanelList>
<RCGroup id="0"/>
</Assignment>
</Project>
"""
    write("fuzz_projectfile", "sets-and-lists.vlp", demo.PROJECT.replace(b"</Project>\n", sets))
    # A document type is refused before an entity can be declared.
    doctype = b'<!DOCTYPE Project [<!ENTITY a "aaaaaaaa">]>\n'
    write("fuzz_projectfile", "doctype.vlp", demo.PROJECT.replace(b"<Project", doctype + b"<Project", 1))
    write("fuzz_controlpanel", "doctype.cpf", demo.PANELS.replace(b"<ControlPanel", doctype + b"<ControlPanel", 1))
    write("fuzz_controlpanel", "demo.cpf", demo.PANELS)
    write("fuzz_controlpanel", "main-rack.cpf", demo.PANELS.replace(b"Chassis|||1", b"Chassis|||12"))


if __name__ == "__main__":
    main()
