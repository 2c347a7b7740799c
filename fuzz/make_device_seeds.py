#!/usr/bin/env python3
"""Writes the seeds and dictionaries of the device-reply fuzz targets: fuzz_speaker (loudspeaker array
datagrams), fuzz_ampjson (amplifier JSON reply bodies) and fuzz_socketio (amplifier WebSocket frames).

The amplifier parameter paths and JSON words are taken from our own sources, so run it again after they
change; the seeds and dictionaries are kept in the repository.
"""
import json
import os
import re

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..")


def write(target, name, text):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(text.encode())


def compact(value):
    return json.dumps(value, separators=(",", ":"))


# --- fuzz_speaker: datagrams split at "\n"; each begins with a byte choosing how its lines are tagged ------
def speaker():
    def module(m, temps=(45, 44, 43, 42), fault=0):
        s = f"STATUS {m} 1 {fault}\rSTATUS {m} 0 0\rDRIVERFAULTS {m} 0x00000000\r"
        if m == 1:
            s += "FW VERSION 1 1.56\r"
        return s + "".join(f"TEMPERATURE {m} {i + 1} {t}\r" for i, t in enumerate(temps))

    device = "GBKSTG FORCE\rGINPUT Analog\rAUDIOLEVEL 1\rGETSBST 0\rGETSBTIME 0\rGCP 5\r"

    def datagrams(name, lines, mode="0"):
        write("fuzz_speaker", name, "\n".join(mode + x for x in lines))

    datagrams("healthy", ["ARRAY 3", module(1), module(2), module(3), device, "GDESC 1 5 Lecture",
                          "GDATA 1 5 LEN42:MDN1:MDC3:CRC0", "GDATA 2 5 LEN42:MDN2:MDC3:CRC0",
                          "GDATA 3 5 LEN42:MDN3:MDC3:CRC0"])
    datagrams("one_module_fault", ["ARRAY 1", module(1, (90, 96, 43, 42), 1105),
                                   "GBKSTG FORCE\rQINMODE Digital\rAUDIOLEVEL 18\rGETSBST 1\rGETSBTIME 30\rGCP 2\r",
                                   "GDESC 1 2 Talk", "GDATA 1 2 LEN42:MDN2:MDC3:CRC0"])
    datagrams("refused", ["ARRAY", "STATUS 1 1"], mode="1")
    datagrams("unmatched_batch", ["ARRAY 2", "#?%garbage\rSTATUS 1 0 20\r", ""], mode="2")
    datagrams("whole_batch", ["ARRAY 3", module(1), ""], mode="3")


# --- fuzz_ampjson: reply bodies split at 0x1E -------------------------------------------------------------
def constants():
    return open(os.path.join(ROOT, "code/Amplifier/KvexConstants.h")).read()


def paths(name):
    block = re.search(r"inline const QString " + name + r"\[[^=]*=\s*\{(.*?)\n\};", constants(), re.S)
    return re.findall(r'QStringLiteral\("([^"]*)"\)', block.group(1))


def reply(request_id, ids, data):
    values = [{"id": i, "data": data(i)} for i in ids]
    return compact({"clientId": "VLR-" + request_id,
                    "payload": {"type": "ACTION", "action": {"type": "READ", "values": values}}})


def ampjson():
    backup = paths("BackupStrategyEnable") + paths("BackupStrategyPilotTone") + paths("BackupStrategyCustomThreshold")
    faults = (paths("PilotToneGeneratorEnable") + paths("PilotToneEnable") + paths("LoadMonitorEnable")
              + paths("NominalImpedanceEnable"))
    priorities = [0, 2, 4, 6]
    chain = [
        reply("BackupStategyMode", backup,
              lambda i: {"boolValue": "/PilotTone/" in i or "/BackupStrategy-0/Enable" in i}),
        reply("InputPriorities", paths("RoutingSource"),
              lambda i: {"intValue": priorities[int(i.split("Src-")[1][0])]}),
        reply("MatrixSelection", paths("MatrixMute"), lambda i: {"boolValue": False}),
        reply("PilotToneFaults", faults, lambda i: {"boolValue": True}),
    ]
    write("fuzz_ampjson", "healthy_chain", "\x1e".join(chain))
    write("fuzz_ampjson", "unknown_client",
          compact({"clientId": "VLR-Other", "payload": {"action": {"values": [{"id": "x"}]}}}))
    write("fuzz_ampjson", "no_values",
          chain[0] + "\x1e" + compact({"clientId": "VLR-InputPriorities", "payload": {"action": {"values": {}}}}))
    write("fuzz_ampjson", "not_json", "<html>502</html>\x1e" + chain[0])
    live = "/Device/Audio/Presets/Live/"
    write("fuzz_ampjson", "poll_reply", compact({"clientId": "j4-eygyr", "payload": {"action": {"values": [
        {"id": live + "OutputProcess/Channels/Channel-1/Mute/Value", "data": {"boolValue": True}},
        {"id": live + "OutputProcess/Channels/Channel-2/Gain/Value", "data": {"floatValue": 0.5}},
        {"id": live + "InputMatrix/InputMatrix-3/Mute/Value", "data": {"boolValue": False}},
        {"id": live + "InputMatrix/InMute-1/Value", "data": {"boolValue": True}}]}}}))


# --- fuzz_socketio: text frames split at "\n" -------------------------------------------------------------
def frame(event, readings):
    return "42" + compact([event, {"payload": {"readings": readings}}])


def socketio():
    source = {"selected_backup": 1, "meter_peak_0": 12.5, "meter_peak_1": 0.2, "signal_clipping_active": False,
              "signal_presence_active": True}
    output = {"meter_headroom": 3.0, "user_gain_reduction_total": 1.0, "signal_clipping": 0, "signal_presence": 1,
              "meter_v_post_rms": 20.0}
    meters = {"meters": {"source_selection": [source] * 4, "dsp_tskmgr": {"dsp_load_avg": 31.5},
                         "output_process": [output] * 4}}
    channel = {"protection_thermal_limiting": False, "protection": False, "protection_unrecoverable": False,
               "pilot_tone_voltage": True, "load_monitor": True}
    process = {"pilot_tone_detection_impedence_rms": 8.1, "detection_nominal_impedence_rms": 8.0,
               "pilot_tone_detection_rms": 1.2, "detected_nominal_impedence": True}
    slows = {"slows": {
        "ext_state": {"standby": 0, "mains": 1, "fan": 0, "generic_hw_fault": 0, "power_supply": 1,
                      "output_channels": [channel] * 4},
        "arm_info_slow": {"cpu_usage": 12, "memory_usage": 40, "disk_usage": 20, "memory_free_mb": 512.5,
                          "disk_free_mb": 1024.0},
        "ampli": [{"temp_ch_a_peak": 45.0, "temp_ch_b_peak": 47.0}, {"temp_ch_a_peak": 50.0, "temp_ch_b_peak": 52.0}],
        "conf_slow": {"dip_switch_energy_save": True},
        "output_process": [process] * 4}}
    write("fuzz_socketio", "meters_and_slows",
          '0{"sid":"a1","pingInterval":25000}\n40\n' + frame("meters", meters) + "\n" + frame("slows", slows) + "\n2\n")
    write("fuzz_socketio", "clipping", frame("meters", {"meters": {
        "source_selection": [{"selected_backup": 9, "meter_peak_0": 0}],
        "output_process": [{"meter_headroom": 0.5, "user_gain_reduction_total": 0.5, "signal_clipping": 1}]}}))
    write("fuzz_socketio", "hot_amp", frame("slows", {"slows": {
        "ext_state": {"standby": 1},
        "ampli": [{"temp_ch_a_peak": 1e308, "temp_ch_b_peak": 1e308}, {"temp_ch_a_peak": -5}]}}))
    write("fuzz_socketio", "malformed", '42["meters"]\n42["meters",{\n42["meters",{"payload":1}]\n'
                                        '42["x",{"payload":{"readings":{"slows":{},"meters":{}}}}]\n3probe\n')


# --- dictionaries: the JSON words our readers compare with (invisible to libFuzzer) -------------------------
def dictionaries():
    sources = ["code/Amplifier/KvexConstants.h", "code/Amplifier/KvexRestApiRepository.cpp",
               "code/Amplifier/KvexModelRepository.cpp", "code/Amplifier/KvexTelemetryFrame.cpp",
               "code/Protocol/PKVEXProtocol.cpp", "code/Protocol/PKVEXProtocolReplies.cpp",
               "code/Protocol/PKVEXProtocolTelemetry.cpp"]
    words = set()
    for name in sources:
        for word in re.findall(r'QStringLiteral\("([^"\\]*)"\)', open(os.path.join(ROOT, name)).read()):
            if word and " " not in word:
                words.add(word)

    def esc(word):
        return word.replace("\\", "\\\\").replace('"', '\\"')

    members = ['"\\"%s\\""' % esc(w) for w in sorted(w for w in words if not w.startswith("/"))]
    path_words = sorted(w for w in words if w.startswith("/"))
    segments = sorted({s for p in path_words for s in p.split("/") if s})
    tokens = ['"{"', '"}"', '"["', '"]"', '":"', '","', '"true"', '"false"', '"null"', '"1e308"', '"-0.0"',
              '"\\\\u0000"']
    with open(os.path.join(HERE, "dict", "ampjson.dict"), "w") as f:
        f.write("# Amplifier JSON replies: structure, members, client ids, parameter paths; 0x1E separates replies.\n")
        f.write('"\\x1e"\n"\\"VLR-"\n"\\"VLR-BackupStategyMode\\""\n"\\"VLR-InputPriorities\\""\n'
                '"\\"VLR-MatrixSelection\\""\n"\\"VLR-PilotToneFaults\\""\n"\\"j4-eygyr\\""\n')
        short_paths = ['"%s"' % esc(p) for p in path_words if "-0/" in p or p.endswith("Channels/")]
        f.write("\n".join(tokens + members + short_paths + ['"%s"' % esc(s) for s in segments]) + "\n")
    with open(os.path.join(HERE, "dict", "socketio.dict"), "w") as f:
        f.write("# socket.io frames of the amplifier WebSocket: packet types, events and reading members; "
                "\\n separates frames.\n")
        f.write('"\\x0a"\n"42["\n"40"\n"0{"\n"2"\n"3"\n"\\"meters\\""\n"\\"slows\\""\n"\\"payload\\""\n'
                '"\\"readings\\""\n')
        f.write("\n".join(tokens + members) + "\n")


if __name__ == "__main__":
    speaker()
    ampjson()
    socketio()
    dictionaries()
