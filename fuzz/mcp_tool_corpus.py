#!/usr/bin/env python3
"""Writes the seed corpus of mcp_tool_arguments_fuzzer into fuzz/mcp_tool_corpus/.

Each seed is a list of calls in the fuzzer's byte format (see the fuzzer's header comment).
Arguments are named by their text (name byte 0xE0), so the seeds do not depend on the order
of a tool's arguments; tools are named by their index in the catalog, in TOOLS' order.
"""
import os
import struct

TOOLS = ['readiness', 'request_permissions', 'observe', 'click', 'double_click', 'right_click',
         'type_text', 'select_text', 'scroll', 'drag', 'key_press', 'vision_click', 'wait_until',
         'list_applications', 'list_windows', 'activate', 'launch', 'type_keys']


def text(s):
    data = s.encode('utf-8') if isinstance(s, str) else s
    return bytes([len(data)]) + data


def value(v):
    if isinstance(v, bool):
        return bytes([3, 1 if v else 0])
    if isinstance(v, int):
        return bytes([0]) + struct.pack('<b', v) if -128 <= v < 128 else bytes([1]) + struct.pack('<q', v)
    if isinstance(v, float):
        return bytes([2]) + struct.pack('<d', v)
    if isinstance(v, (str, bytes)):
        return bytes([4]) + text(v)
    if isinstance(v, list):
        return bytes([5, len(v)]) + b''.join(text(s) for s in v)
    if v is None:
        return bytes([6])
    if isinstance(v, dict):
        return bytes([7, 1])
    if isinstance(v, tuple):  # ('run', length, byte): a long string of one byte
        return bytes([8]) + struct.pack('<H', v[1]) + v[2]
    raise ValueError(v)


def call(tool, arguments):
    out = bytes([TOOLS.index(tool), len(arguments)])
    for name, v in arguments.items():
        out += bytes([0xE0]) + text(name) + value(v)
    return out


SEEDS = {
    'click_mark': [call('click', {'mark': 2})],
    'click_id': [call('click', {'elementId': 'ax:731:focused-window/0', 'observeAfter': True})],
    'odd_ids': [call('click', {'elementId': 'ax:731:focused-window/00'}),
                call('right_click', {'elementId': 'ax::731:/focused-window//0'}),
                call('double_click', {'mark': -1})],
    'type': [call('type_text', {'mark': 3, 'text': 'milk'}), call('type_text', {'mark': 4, 'text': b'\xff\xfe'})],
    'select': [call('select_text', {'mark': 3, 'start': 0, 'length': 2}),
               call('select_text', {'mark': 3, 'text': 'a', 'start': 1})],
    'scroll': [call('scroll', {'mark': 2, 'deltaY': 2**40, 'deltaX': -2**31})],
    'drag': [call('drag', {'mark': 2, 'toMark': 3}), call('drag', {'mark': 2, 'x': 1e308, 'y': -0.0})],
    'keys': [call('key_press', {'keys': ['CMD', 's']}), call('key_press', {'keys': []})],
    'vision': [call('vision_click', {'x': 10.5, 'y': 3.0, 'reason': 'r'}),
               call('vision_click', {'x': 1.0, 'y': 1.0, 'reason': 'r', 'space': 'display'})],
    'wait': [call('wait_until', {'elementTitle': 'Save', 'timeoutMs': 400}),
             call('wait_until', {'windowTitle': None, 'timeoutMs': 60001})],
    'observe': [call('observe', {'maxNodes': 0, 'annotate': True, 'imageMaxSize': 1}),
                call('observe', {'includeScreenCapture': 'yes'})],
    'long_names': [call('click', {('n' * 200): 1}), call('click', {'elementId': ('run', 60000, b'x')})],
    'readiness': [call('readiness', {}), call('request_permissions', {'x': {}})],
    'type_keys': [call('type_keys', {'mark': 5, 'text': 'Pw-9!x', 'observeAfter': True}),
                  call('type_keys', {'text': 'p\u00e4ss'}),
                  call('observe', {'wait_for_settle': True, 'settleTimeoutMs': 0})],
}

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'mcp_tool_corpus')
os.makedirs(here, exist_ok=True)
for name, calls in SEEDS.items():
    with open(os.path.join(here, name), 'wb') as f:
        f.write(b''.join(calls))
