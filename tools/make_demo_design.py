#!/usr/bin/env python3
"""Writes examples/Demo.cpz: a small design of our own for trying the application by hand.

One processor ("Main Rack", 127.0.0.1, port 10055) with a gain block; scene "Lobby" with two panels
(a fader with its value and a mute button; a second fader) and scene "Info" with a label.
Pair it with build/tools/vlr_processor_sim, which answers on 127.0.0.1:10055.
"""
import os
import struct
import zlib

PROJECT = b"""<?xml version="1.0" encoding="UTF-8"?>
<Project version="4.2">
<ProjectInfo><Facility name="Demo Lobby"/></ProjectInfo>
<Nodes>
<Node className="Quorvan.Forgel.Nodes.Devices.QDX" typeNumber="0">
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
</Nodes>
</Project>
"""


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


PANELS = f"""<?xml version="1.0" encoding="UTF-8"?>
<ControlPanel>
<Version><Property name="attributes"><fileVersion>3.4</fileVersion></Property></Version>
<Canvas><Property name="attributes"><device>Desktop</device><size>6</size><aspect>1.7777778</aspect><orientation>1</orientation><horizcenter>1</horizcenter><multiplyScaleFactor>1</multiplyScaleFactor></Property></Canvas>
<Connections>
<Connection name="Chassis|||1"><Property name="attributes"><ipaddress>127.0.0.1</ipaddress><serialport>10055</serialport></Property></Connection>
</Connections>
<Scenes>
<Scene name="Lobby"><Panels>
<Panel name="Stage" type="complete"><Controls>
{fader("Gain 1", 7, 101)}{mute("Gain 1", 7, 102)}</Controls></Panel>
<Panel name="Foyer" type="complete"><Controls>
{fader("Gain 2", 8, 201)}{mute("Gain 2", 8, 202)}</Controls></Panel>
</Panels></Scene>
<Scene name="Info"><Panels><Panel name="About"><Controls>
<Control name="Title" type="Label"><id>301</id><Property name="widget"><label><x>0</x><y>0</y><width>200</width><height>30</height><title>Demo Lobby</title></label></Property></Control>
</Controls></Panel></Panels></Scene>
</Scenes>
</ControlPanel>
""".encode()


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


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples", "Demo.cpz")
    with open(out, "wb") as f:
        f.write(archive([("/Demo.vlp", PROJECT), ("/Demo.cpf", PANELS)]))


if __name__ == "__main__":
    main()
