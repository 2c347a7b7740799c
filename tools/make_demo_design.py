#!/usr/bin/env python3
"""Writes examples/Demo.cpz: a small design of our own for trying the application by hand.

One processor ("Main Rack", 127.0.0.1, port 10055) with a gain block; scene "Lobby" with two panels
(a fader with its value and a mute button; a second fader) and scene "Info" with labels naming the facility and what to start.
Pair it with build/tools/vlr_processor_sim, which answers on 127.0.0.1:10055.
"""
import os
import struct
import zlib
from xml.sax.saxutils import escape


def project_file(facility, nodes):
    """A project file naming the facility and holding the given device and block nodes."""
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<Project version="4.2">
<ProjectInfo><Facility name="{facility}"/></ProjectInfo>
<Nodes>
{nodes}</Nodes>
</Project>
""".encode()


PROJECT = project_file("Demo Lobby", """<Node className="Quorvan.Forgel.Nodes.Devices.QDX" typeNumber="0">
<Property name="title" value="QDX-20 (Main)"/>
<Property name="label" value="Main Rack"/>
<Property name="nodeID" value="1"/>
<Property name="deviceType" value="QDX-20"/>
<Property name="ipAddress" value="127.0.0.1"/>
<Property name="serialPortNumber" value="10055"/>
<Property name="isMainQDX" value="True"/>
</Node>
<Node className="Quorvan.Forgel.Nodes.Gain" typeNumber="0">
<Property name="title" value="Gain"/><Property name="label" value="Gain 1"/><Property name="nodeID" value="7"/>
</Node>
<Node className="Quorvan.Forgel.Nodes.Gain" typeNumber="0">
<Property name="title" value="Gain"/><Property name="label" value="Gain 2"/><Property name="nodeID" value="8"/>
</Node>
""")


def fader(block, node_id, control_id):
    return f"""<Control name="Level" type="Slider">
<block>{block}</block><nodeID>{node_id}</nodeID><nodeCategory>Blocks</nodeCategory><id>{control_id}</id><connection>Chassis|||1</connection>
<Property name="widget">
<label><x>0</x><y>0</y><width>120</width><height>24</height><text>*LABEL*</text></label>
<slider><x>40</x><y>30</y><width>25</width><height>320</height><id>{control_id * 10 + 1}</id><link>{control_id * 10 + 2}</link></slider>
<textedit><x>20</x><y>360</y><width>60</width><height>20</height><id>{control_id * 10 + 2}</id><link>{control_id * 10 + 1}</link></textedit>
</Property>
<Property name="attributes"><range><index1>1</index1><minimum>-60</minimum><maximum>12</maximum><step>0.5</step><format>nn.n</format><units>dB</units><transform>strV</transform><struct>1</struct></range></Property>
</Control>
"""


def mute(block, node_id, control_id):
    return f"""<Control name="Mute" type="Button">
<block>{block}</block><nodeID>{node_id}</nodeID><nodeCategory>Blocks</nodeCategory><id>{control_id}</id><connection>Chassis|||1</connection>
<Property name="widget"><button><x>15</x><y>390</y><width>75</width><height>30</height><action>alternating</action><onimage>mute_on</onimage><offimage>mute_off</offimage><title>Mute</title></button></Property>
<Property name="attributes"><list><index1>2</index1><set>F,O,T</set><transform>chrL</transform><struct>1</struct></list></Property>
</Control>
"""


def label(control_id, y, text, name=None, width=200, height=30):
    """A label control at the panel's left edge; a label takes its text from the "text" key."""
    name = name or f"Text {control_id}"
    return (f'<Control name="{name}" type="Label"><id>{control_id}</id><Property name="widget"><label>'
            f"<x>0</x><y>{y}</y><width>{width}</width><height>{height}</height><text>{escape(text)}</text>"
            "</label></Property></Control>\n")


def text_lines(first_id, lines, title):
    """A title and lines of text below it, one label each, spaced so that the page is taller than wide
    (a page is scaled to the height of the control area, and the desktop canvas is portrait)."""
    controls = label(first_id, 0, title, name="Title", width=200, height=36)
    for i, line in enumerate(lines):
        controls += label(first_id + 1 + i, 56 + 44 * i, line, width=200, height=26)
    return controls


def control_panel(scenes, connections=""):
    """A control-panel file for the desktop canvas the examples share, holding the given scenes."""
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<ControlPanel>
<Version><Property name="attributes"><fileVersion>3.4</fileVersion></Property></Version>
<Canvas><Property name="attributes"><device>Desktop</device><size>6</size><aspect>1.7777778</aspect><orientation>1</orientation><horizcenter>1</horizcenter><multiplyScaleFactor>1</multiplyScaleFactor></Property></Canvas>
{connections}<Scenes>
{scenes}</Scenes>
</ControlPanel>
""".encode()


INFO_LINES = [
    "Processor Main Rack at",
    "127.0.0.1, port 10055.",
    "Gain 1: Lobby, page 1;",
    "Gain 2: Lobby, page 2.",
    "Start vlr_processor_sim,",
    "then choose Go Online.",
]


def demo_panels(title, info_lines):
    """The demo's scenes: "Lobby" with a page per gain block, "Info" with the title and the given lines."""
    return control_panel(f"""<Scene name="Lobby"><Panels>
<Panel name="Stage" type="complete"><Controls>
{fader("Gain 1", 7, 101)}{mute("Gain 1", 7, 102)}</Controls></Panel>
<Panel name="Foyer" type="complete"><Controls>
{fader("Gain 2", 8, 201)}{mute("Gain 2", 8, 202)}</Controls></Panel>
</Panels></Scene>
<Scene name="Info"><Panels><Panel name="About"><Controls>
{text_lines(301, info_lines, title)}</Controls></Panel></Panels></Scene>
""", """<Connections>
<Connection name="Chassis|||1"><Property name="attributes"><ipaddress>127.0.0.1</ipaddress><serialport>10055</serialport></Property></Connection>
</Connections>
""")


PANELS = demo_panels("Demo Lobby", INFO_LINES)


def packed(data):
    return struct.pack(">I", len(data)) + zlib.compress(data)


def archive(members):
    header_length = 8 + sum(12 + 2 * len(name) for name, _ in members)
    table = struct.pack(">II", 0x10000000, len(members))
    body = b""
    for name, data in members:
        stored = packed(data)
        table += struct.pack(">I", len(name)) + name.encode("utf-16-le")
        table += struct.pack(">II", header_length + len(body), len(stored))
        body += stored
    return table + body


def write_example(name, project, panels):
    """Writes examples/<name>.cpz holding /<name>.vlp and /<name>.cpf."""
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples", name + ".cpz")
    with open(out, "wb") as f:
        f.write(archive([(f"/{name}.vlp", project), (f"/{name}.cpf", panels)]))


def main():
    write_example("Demo", PROJECT, PANELS)


if __name__ == "__main__":
    main()
