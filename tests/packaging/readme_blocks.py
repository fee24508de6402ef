"""The README's marked code blocks, the commands the README's readers are told to run.

A block is marked by an HTML comment on the line before its fence, which renders as nothing:

    <!-- readme-test: NAME -->
    ```sh
    ...
    ```
"""
import re
from pathlib import Path

MARKER = re.compile(r"^<!-- readme-test: ([a-z0-9-]+) -->$")
FENCE = re.compile(r"^```([a-z]*)$")


class Block:
    def __init__(self, name, language, text, line):
        self.name, self.language, self.text, self.line = name, language, text, line


def readme_blocks(readme: Path):
    """Every marked block in the order the README shows them."""
    lines = readme.read_text(encoding="utf-8").splitlines()
    blocks = []
    for number, line in enumerate(lines):
        marker = MARKER.match(line)
        if not marker:
            continue
        fence = FENCE.match(lines[number + 1]) if number + 1 < len(lines) else None
        if not fence:
            raise ValueError(f"{readme}:{number + 1}: a readme-test marker not followed by a fence")
        end = lines.index("```", number + 2)
        blocks.append(Block(marker.group(1), fence.group(1), "\n".join(lines[number + 2:end]) + "\n",
                            number + 3))
    return blocks


def readme_block(readme: Path, name):
    found = [b for b in readme_blocks(readme) if b.name == name]
    if len(found) != 1:
        raise ValueError(f"{readme} has {len(found)} blocks marked readme-test: {name}")
    return found[0]
