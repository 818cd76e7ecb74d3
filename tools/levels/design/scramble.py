#!/usr/bin/env python3
"""Turns drawn layouts into campaign levels with a known solution, by reverse play.

A layout is level text with its walls, aims, moving walls and (optionally) the player's start:
every aim starts holding a box, and the boxes are pulled away from the aims at random. Each pull
takes a box strictly farther from the aims (counted in pushes on the empty board), so the pushes
of the solution come close to the fewest a player needs. Moving walls are first pushed aside once
or twice from where the layout draws them and, when the boxes are out, pulled back: the level
starts with them where they are drawn, and the solution pushes them out of the way first.

The solution is the pulls played backwards, with the walks between them; with --solver, the level
tool's solver gets a few seconds to find one with fewer pushes, which is kept instead. It is printed
as "Solution:" lines under the level; `vellorin-levels replay` and the campaign test play it through
the game's own rules.

    scramble.py LAYOUTS.txt [--seed S] [--tries N] [--solver build/release/tools/vellorin-levels]

Each layout block may carry "Title:" and a "Pulls: N" line (how many pulls to make).
"""
import argparse
import random
import sys
from collections import deque

DIRS = {'l': (-1, 0), 'r': (1, 0), 'u': (0, -1), 'd': (0, 1)}


def parse_blocks(text):
    blocks, cur = [], []
    for line in text.splitlines() + ['']:
        if line.strip() == '':
            if cur:
                blocks.append(cur)
            cur = []
        elif not line.startswith(';'):
            cur.append(line.rstrip())
    out = []
    for b in blocks:
        meta, rows = {}, []
        for line in b:
            head = line.split(':', 1)[0]
            if ':' in line and head.strip().isalpha() and head.strip()[0].isupper():
                meta[head.strip().lower()] = line.split(':', 1)[1].strip()
            else:
                rows.append(line)
        out.append((meta, rows))
    return out


class Layout:
    def __init__(self, rows):
        self.rows = rows
        self.h = len(rows)
        self.w = max(len(r) for r in rows)
        self.cell = {}
        self.aims, self.walls, self.player = [], [], None
        for y, r in enumerate(rows):
            for x, c in enumerate(r.ljust(self.w)):
                p = (x, y)
                self.cell[p] = c
                if c in '.*+':
                    self.aims.append(p)
                if c == '&':
                    self.walls.append(p)
                if c in '@+':
                    self.player = p
        start = self.player or self.aims[0]
        # The inside: what a walk from the start reaches through anything but walls.
        self.floor = set()
        q = deque([start])
        self.floor.add(start)
        while q:
            x, y = q.popleft()
            for dx, dy in DIRS.values():
                n = (x + dx, y + dy)
                if n in self.floor or self.cell.get(n, '#') == '#':
                    continue
                if not (0 <= n[0] < self.w and 0 <= n[1] < self.h):
                    raise SystemExit('layout not closed')
                self.floor.add(n)
                q.append(n)
        # Push distance from every cell to the nearest aim on the empty board (pulls from the aims).
        self.dist = {a: 0 for a in self.aims}
        q = deque(self.aims)
        while q:
            b = q.popleft()
            for dx, dy in DIRS.values():
                p = (b[0] + dx, b[1] + dy)
                beyond = (p[0] + dx, p[1] + dy)
                if p in self.floor and beyond in self.floor and p not in self.dist:
                    self.dist[p] = self.dist[b] + 1
                    q.append(p)


def reach(lay, blocked, start):
    seen = {start: None}
    q = deque([start])
    while q:
        c = q.popleft()
        for k, (dx, dy) in DIRS.items():
            n = (c[0] + dx, c[1] + dy)
            if n in lay.floor and n not in blocked and n not in seen:
                seen[n] = (c, k)
                q.append(n)
    return seen


def path(seen, goal):
    out = []
    while seen[goal] is not None:
        goal, k = seen[goal]
        out.append(k)
    return ''.join(reversed(out))


def scramble(lay, pulls, rng):
    boxes = set(lay.aims)
    walls = set(lay.walls)
    player = lay.player if lay.player else rng.choice(sorted(lay.floor - boxes - walls))
    log = []  # (piece kind, piece from, piece to, player before, player after)

    def pull(kind, b, d, pl):
        dx, dy = DIRS[d]
        p = (b[0] + dx, b[1] + dy)
        after = (p[0] + dx, p[1] + dy)
        pieces = boxes if kind == 'box' else walls
        pieces.remove(b)
        pieces.add(p)
        log.append((kind, b, p, pl, after))
        return after

    # Phase 0, played forwards: push each moving wall aside once or twice, never next to an aim.
    # Walls the player cannot reach yet are tried again once others have moved.
    wall_pushes = []  # (wall from, to, player before)
    near_aim = {(a[0] + dx, a[1] + dy) for a in lay.aims for dx, dy in DIRS.values()} | set(lay.aims)
    todo = {w: rng.choice((1, 1, 2)) for w in walls}
    progress = True
    while progress and todo:
        progress = False
        for w in sorted(todo, key=lambda _: rng.random()):
            seen = reach(lay, boxes | walls, player)
            opts = []
            for d, (dx, dy) in DIRS.items():
                stand = (w[0] - dx, w[1] - dy)
                to = (w[0] + dx, w[1] + dy)
                if stand in seen and to in lay.floor and to not in boxes | walls and to not in near_aim:
                    opts.append((stand, to))
            if not opts:
                continue
            stand, to = rng.choice(opts)
            walls.remove(w)
            walls.add(to)
            wall_pushes.append((w, to, stand))
            player = w
            left = todo.pop(w) - 1
            if left > 0:
                todo[to] = left
            progress = True
            break
    # Phase 1: haul the boxes away from the aims one after another, each as far as it goes: every
    # pull takes the box farther from the aims (counted in pushes on the empty board), so the
    # solution's pushes stay close to the fewest. Boxes hauled first go deepest.
    aims = set(lay.aims)
    made = 0
    for round_ in range(10):
        order = sorted(boxes, key=lambda _: rng.random())
        if round_ > 0:  # later rounds: first the boxes still on aims, then more of the others
            order = [b for b in order if b in aims] + [b for b in order if b not in aims]
        for start in order:
            if made >= pulls and not (boxes & aims):
                break
            if made >= pulls and start not in aims:
                continue
            b = start
            limit = rng.randint(max(1, pulls // len(aims)), max(2, 4 * pulls // len(aims)))
            steps = shifts = 0
            while steps < limit:
                seen = reach(lay, boxes | walls, player)
                moves = []
                for d, (dx, dy) in DIRS.items():
                    p = (b[0] + dx, b[1] + dy)
                    after = (p[0] + dx, p[1] + dy)
                    if p in seen and after in lay.floor and after not in boxes | walls and p in lay.dist:
                        if lay.dist[p] > lay.dist[b]:
                            moves.append((d, p))
                if not moves and b in aims and shifts < 2:
                    # A box still in the goal area may first shift over to another aim.
                    for d, (dx, dy) in DIRS.items():
                        p = (b[0] + dx, b[1] + dy)
                        after = (p[0] + dx, p[1] + dy)
                        if p in seen and p in aims and after in lay.floor and after not in boxes | walls:
                            moves.append((d, p))
                    shifts += 1
                if not moves:
                    break
                d, p = rng.choice(moves)
                if (boxes - {b}) | {p} == aims:
                    break
                player = pull('box', b, d, p)
                b = p
                steps += 1
                made += 1
    if any(b in lay.aims for b in boxes):
        return None
    # Phase 2: pull the moving walls back where the layout draws them.
    for w, to, stand in reversed(wall_pushes):
        seen = reach(lay, boxes | walls, player)
        if w not in seen or stand not in lay.floor or stand in boxes | walls:
            return None
        d = next(k for k, (dx, dy) in DIRS.items() if (w[0] + dx, w[1] + dy) == stand)
        player = pull('wall', to, d, w)
    # The player starts at the layout's mark when it can get there, else where the pulls left it.
    seen = reach(lay, boxes | walls, player)
    if lay.player and lay.player in seen:
        player = lay.player
    if player in lay.aims:
        return None
    return boxes, walls, player, log


def solution(lay, result):
    boxes, walls, player, log = result
    boxes, walls = set(boxes), set(walls)
    moves = []
    opposite = {'l': 'R', 'r': 'L', 'u': 'D', 'd': 'U'}
    for kind, frm, to, before, after in reversed(log):
        seen = reach(lay, boxes | walls, player)
        if after not in seen:
            raise SystemExit('internal: walk lost')
        moves.append(path(seen, after))
        d = next(k for k, (dx, dy) in DIRS.items() if (frm[0] + dx, frm[1] + dy) == to)
        moves.append(opposite[d])
        pieces = boxes if kind == 'box' else walls
        pieces.remove(to)
        pieces.add(frm)
        player = before
    return ''.join(moves)


def draw(lay, boxes, walls, player):
    rows = []
    for y in range(lay.h):
        r = ''
        for x in range(lay.w):
            p = (x, y)
            c = lay.cell[p]
            if c == '#':
                r += '#'
            elif p in boxes:
                r += '$'
            elif p in walls:
                r += '&'
            elif p == player:
                r += '@'
            elif p in lay.aims:
                r += '.'
            elif c in '@&$':
                r += ' '
            else:
                r += c if c in ' -' else ' '
        rows.append(r.rstrip())
    return rows


def shorten(tool, seconds, lay, result, moves, pushes):
    """The solver's solution when it needs fewer pushes than the scrambled one."""
    import os
    import subprocess
    import tempfile
    with tempfile.TemporaryDirectory() as tmp:
        text = os.path.join(tmp, 'level.txt')
        with open(text, 'w') as f:
            f.write('\n'.join(draw(lay, result[0], result[1], result[2])) + '\n')
        subprocess.run([tool, 'import', text, '-o', tmp, '--name', 'level.vrc'], check=True,
                       capture_output=True)
        run = subprocess.run([tool, 'solve', os.path.join(tmp, 'level.vrc'), '--seconds', str(seconds)],
                             capture_output=True, text=True)
    if run.returncode != 0:
        return moves, pushes
    found = run.stdout.split('\n')[1].strip()
    found_pushes = sum(c.isupper() for c in found)
    return (found, found_pushes) if found_pushes < pushes else (moves, pushes)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('layouts')
    ap.add_argument('--seed', type=int, default=1)
    ap.add_argument('--tries', type=int, default=40)
    ap.add_argument('--solver', help='vellorin-levels: keep its solution when it needs fewer pushes')
    ap.add_argument('--seconds', type=float, default=15, help='solver time per level')
    args = ap.parse_args()
    text = open(args.layouts).read()
    name = args.layouts.replace('\\', '/').split('/')[-1]
    solver = f' --solver vellorin-levels --seconds {args.seconds:g}' if args.solver else ''
    print(f'; Made by tools/levels/design/scramble.py {name} --seed {args.seed} --tries {args.tries}{solver}')
    print('; (edit the layout and run it again rather than this file). The layout says:')
    for line in text.splitlines():
        if not line.startswith(';'):
            break
        print(line)
    print()
    for meta, rows in parse_blocks(text):
        lay = Layout(rows)
        pulls = int(meta.get('pulls', 40))
        rng = random.Random(args.seed * 7919 + sum(map(ord, meta.get('title', ''))))
        best = None
        for _ in range(args.tries):
            r = scramble(lay, pulls, rng)
            if r is None:
                continue
            s = solution(lay, r)
            pushes = sum(c.isupper() for c in s)
            # The hauls are close to the fewest pushes: keep the longest within the wish.
            if pushes <= pulls * 1.15 and (best is None or pushes > best[1]):
                best = (r, pushes, s)
        if best is None:
            print(f'; {meta.get("title", "?")}: no level came out', file=sys.stderr)
            continue
        r, pushes, s = best
        if args.solver:
            s, pushes = shorten(args.solver, args.seconds, lay, r, s, pushes)
        if 'title' in meta:
            print('Title: ' + meta['title'])
        print('\n'.join(draw(lay, r[0], r[1], r[2])))
        for i in range(0, len(s), 100):
            print('Solution: ' + s[i:i + 100])
        print()
        print(f'; {meta.get("title", "?")}: {len(r[0])} boxes, {pushes} pushes, {len(s)} moves',
              file=sys.stderr)


if __name__ == '__main__':
    main()
