#!/usr/bin/env python3
"""Turns hand-drawn ideas into campaign levels, scored by `vellorin-levels rate`.

An idea is level text with its walls, aims, moving walls and the player's start, and a line
"Idea: ..." that says in a few words what the level is about (a parking bay, a goal room with one
filling order, a wall to move twice...). The outline is the idea: the generator only places the boxes.

For each idea, `vellorin-levels generate` first gives the positions farthest from solved (a
breadth-first search of pulls over every solved position, up to --states; --keep of them). Then every
random try starts from the solved position (a box on every aim) and plays backwards:
every pull, played forwards, is a push, so every position reached can be solved. Pulls go in any
direction, toward the aims too, and a box already pulled may be pulled again later (a parked box taken
up again), so the way home is no longer each box's shortest path. Moving walls are pulled like boxes.
The candidates are rated together (`rate --json`), and the best is kept:

- a candidate whose best solution equals the assignment bound is rejected (no detour at all);
- the score rewards the detour share, runs per box and the solver's effort, and charges for floor
  that no solution enters and for moving walls that freezing does not hurt (no change or under 10 %);
- filler boxes are dropped: a box whose removal, with the aim it ends on, lowers neither the detour
  share nor the solver's effort;
- cells no solution enters are walled off.

The winner is rated once more with --final-seconds (the stored solution is the best the solver finds
in that time) and printed as level text with its "Solution:" lines; the idea is kept as a comment.
A level depends only on its drawing and its block lines (not its title), --seed, --tries, --keep and
--states (and the solver's time limits).

    design.py IDEAS.layout --solver build/release/tools/vellorin-levels [--tries N] [--seed S]
              [--seconds S] [--final-seconds S] [--only TITLE]

Block lines: "Title:", "Idea:", "Haul: N" (pulls that take the boxes off the aims, default four a
box), "Pulls: N" (pulls of any piece after that, default 60), "Seed: N" (other random games for this
idea alone), "States: N" (this idea's breadth-first search: fewer states give shallower positions),
"Tries: N", "Keep: N" and "Seconds: S" (this idea's own --tries, --keep and --seconds),
and the idea's wishes: "Runs: R" (runs per box), "Detour: D" (the detour share, 0.25 for 25 %),
"Effort: N" (at most N positions searched: keeps a breather easy), "Boxes: N" (the fewest boxes the
filler drop may leave, default 4). A candidate that misses a wish ranks below every one that meets it.
"""
import argparse
import json
import math
import os
import random
import subprocess
import sys
import tempfile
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


def straight_haul(lay, pulls, rng):
    """The boxes hauled off the aims, every pull taking its box farther from them (in pushes on the
    empty board), the moving walls first pushed aside and at the end pulled back where they are
    drawn: (boxes, walls, player), or None."""
    boxes = set(lay.aims)
    walls = set(lay.walls)
    player = lay.player if lay.player else rng.choice(sorted(lay.floor - boxes - walls))

    def pull(kind, b, d):
        dx, dy = DIRS[d]
        p = (b[0] + dx, b[1] + dy)
        after = (p[0] + dx, p[1] + dy)
        pieces = boxes if kind == 'box' else walls
        pieces.remove(b)
        pieces.add(p)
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
                player = pull('box', b, d)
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
        player = pull('wall', to, d)
    # The player starts at the layout's mark when it can get there, else where the pulls left it.
    seen = reach(lay, boxes | walls, player)
    if lay.player and lay.player in seen:
        player = lay.player
    if player in lay.aims:
        return None
    return boxes, walls, player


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


def pulls_from(lay, boxes, walls, player):
    """Every pull the player can make: (kind, piece's cell, its new cell, the player's new cell)."""
    seen = reach(lay, boxes | walls, player)
    options = []
    for kind, pieces in (('box', boxes), ('wall', walls)):
        for b in sorted(pieces):
            for d, (dx, dy) in DIRS.items():
                p = (b[0] + dx, b[1] + dy)
                after = (p[0] + dx, p[1] + dy)
                if p in seen and after in lay.floor and after not in boxes | walls:
                    options.append((kind, b, p, after))
    return options


def random_haul(lay, rng):
    """The boxes taken off the aims one by one, each a few pulls in any direction (mostly away)."""
    aims = set(lay.aims)
    boxes = set(aims)
    walls = set(lay.walls)
    # The solved position's player may stand anywhere a first pull can be made from.
    starts = [c for c in sorted(lay.floor - boxes - walls) if pulls_from(lay, boxes, walls, c)]
    if not starts:
        return None
    player = rng.choice(starts)

    def play(o):
        nonlocal boxes, player
        boxes = (boxes - {o[1]}) | {o[2]}
        player = o[3]

    def viable(o):
        nb = (boxes - {o[1]}) | {o[2]}
        return bool(pulls_from(lay, nb, walls, o[3])) or not nb & aims

    for _ in range(4 * len(aims) + 10):
        if not boxes & aims:
            break
        every = [o for o in pulls_from(lay, boxes, walls, player) if o[0] == 'box' and viable(o)]
        options = [o for o in every if o[1] in aims]
        if not options:
            if not every:
                return None
            play(rng.choice(every))
            continue
        off = [o for o in options if o[2] not in aims]  # off the aims at once where it can be done
        o = rng.choice(off or options)
        play(o)
        b = o[2]
        for _ in range(rng.randint(1, 6)):
            mine = [x for x in pulls_from(lay, boxes, walls, player) if x[1] == b and viable(x)]
            far = [x for x in mine if lay.dist.get(x[2], 0) > lay.dist.get(b, 0)]
            if not mine:
                break
            x = rng.choice(far if far and rng.random() < 0.8 else mine)
            play(x)
            b = x[2]
    if boxes & aims:
        return None
    return boxes, walls, player


def reverse_play(lay, pulls, rng, haul):
    """A position reached from the solved one by random pulls, or None.

    First the boxes are hauled off the aims, half the tries straight away from them (`haul` pulls,
    each taking its box farther from the aims, the moving walls back where they are drawn), half
    with a few pulls a box in any direction; then `pulls` pulls of any
    box follow (the moving walls stay where the idea draws them), toward the aims too, never onto one:
    parked boxes are taken up again, so the way home
    is no longer each box's shortest path."""
    aims = set(lay.aims)
    got = straight_haul(lay, haul, rng) if rng.random() < 0.5 else random_haul(lay, rng)
    if got is None:
        return None
    boxes, walls, player = set(got[0]), set(got[1]), got[2]

    def play(o):
        nonlocal boxes, walls, player
        kind, b, p, after = o
        if kind == 'box':
            boxes = (boxes - {b}) | {p}
        else:
            walls = (walls - {b}) | {p}
        player = after

    def viable(o):
        # A pull that leaves the player shut in with nothing left to pull ends the game.
        kind, b, p, after = o
        nb = (boxes - {b}) | {p} if kind == 'box' else boxes
        nw = (walls - {b}) | {p} if kind == 'wall' else walls
        return bool(pulls_from(lay, nb, nw, after))

    last = None
    for _ in range(pulls):
        options = [o for o in pulls_from(lay, boxes, walls, player) if o[0] == 'box' and o[2] not in aims]
        options = [o for o in options if viable(o)]
        if not options:
            break
        same = [o for o in options if o[1] == last]
        o = rng.choice(same if same and rng.random() < 0.5 else options)
        play(o)
        last = o[2]
    seen = reach(lay, boxes | walls, player)
    if lay.player and lay.player in seen and lay.player not in boxes | walls:
        player = lay.player
    if player in aims:  # the player cannot start on an aim: anywhere else in the same area will do
        spots = sorted(c for c in seen if c not in aims and c not in boxes | walls)
        if not spots:
            return None
        player = rng.choice(spots)
    return boxes, walls, player


def farthest(tool, rows, keep, states):
    """The positions farthest from solved (`generate`'s breadth-first search of pulls): the deepest
    the idea holds, where random pulls rarely get."""
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, 'idea.txt')
        with open(path, 'w') as f:
            f.write('\n'.join(rows) + '\n')
        run = subprocess.run(['nice', '-n', '10', tool, 'generate', path, '--keep', str(keep), '--states', str(states)],
                             capture_output=True, text=True)
    out, cur = [], []
    for line in run.stdout.splitlines() + ['']:
        if line.startswith(';') or not line.strip() or line.startswith('Title:'):
            if cur:
                out.append(cur)
            cur = []
        else:
            cur.append(line.rstrip())
    return out


def level_text(rows, title=None, solution=None):
    out = []
    if title:
        out.append('Title: ' + title)
    out += rows
    if solution:
        out += ['Solution: ' + solution[i:i + 100] for i in range(0, len(solution), 100)]
    return '\n'.join(out) + '\n'


def rate(tool, texts, seconds):
    """rate --json over level texts (one per candidate): a list of dicts, None for refused ones."""
    with tempfile.TemporaryDirectory() as tmp:
        paths = []
        for i, t in enumerate(texts):
            p = os.path.join(tmp, f'c{i}.txt')
            with open(p, 'w') as f:
                f.write(t)
            paths.append(p)
        run = subprocess.run(['nice', '-n', '10', tool, 'rate', '--json', '--seconds', str(seconds)] + paths,
                             capture_output=True, text=True)
        got = {}
        if run.stdout.strip():
            for r in json.loads(run.stdout):
                got[r['level'].split(':')[0].split(' (')[0]] = r
        return [got.get(p) for p in paths]


def walls_hurt(r):
    """How many moving walls freezing leaves unharmed (no change, shorter or under 10 % longer)."""
    weak = 0
    for w in r['moving_walls']:
        if w['frozen'] in ('unsolvable', 'limit'):
            continue
        if w['frozen'] == 'longer' and w['frozen_pushes'] >= r['pushes'] * 1.1:
            continue
        weak += 1
    return weak


def score(r, want=None):
    """The candidate's worth, None when it is rejected. `want` holds the idea's own wishes
    ("Runs:", "Detour:", "Effort:"): a candidate that misses one ranks below every one that meets it."""
    # No detour, or a moving wall that only decorates: rejected.
    if r is None or not r['solved'] or r['bound'] is None or r['pushes'] <= r['bound'] or walls_hurt(r):
        return None
    s = (2 * r['detour_share'] + min(r['runs_per_box'], 4) + math.log10(r['searched'] + 1) / 2
         - 0.05 * len(r['unentered']) - 0.1 * max(0, r['floor_per_box'] - 8))
    want = want or {}
    if r['runs_per_box'] < want.get('runs', 0):
        s -= 10
    if r['detour_share'] < want.get('detour', 0):
        s -= 10
    if 'effort' in want and r['searched'] > want['effort']:
        s -= 10
    return s


def final_position(rows, solution):
    """The pieces' cells after the solution, tracked piece by piece: {start cell: end cell} of boxes."""
    boxes, player = {}, None
    for y, row in enumerate(rows):
        for x, c in enumerate(row):
            if c == '$':
                boxes[(x, y)] = (x, y)
            if c == '@':
                player = (x, y)
    where = {v: k for k, v in boxes.items()}  # current cell -> start cell
    walls = {(x, y) for y, row in enumerate(rows) for x, c in enumerate(row) if c == '&'}
    for m in solution:
        dx, dy = DIRS[m.lower()]
        n = (player[0] + dx, player[1] + dy)
        if m.isupper():
            beyond = (n[0] + dx, n[1] + dy)
            if n in where:
                where[beyond] = where.pop(n)
            elif n in walls:
                walls.remove(n)
                walls.add(beyond)
        player = n
    return {start: cell for cell, start in where.items()}


def to_rows(rows, change):
    """rows with {(x, y): char} applied."""
    grid = [list(r) for r in rows]
    for (x, y), c in change.items():
        while len(grid[y]) <= x:
            grid[y].append(' ')
        grid[y][x] = c
    return [''.join(r).rstrip() for r in grid]


def cell_of(lay_rows, r, column, row):
    """Board column and row (the level centred on the 20 by 20 board) back to the drawing's cell."""
    h = len(lay_rows)
    w = max(len(x) for x in lay_rows)
    return (column - 1 - (20 - w) // 2, row - 1 - (20 - h) // 2)


def trim(tool, rows, r, seconds, want=None):
    """Drops filler boxes, then walls off the cells no solution enters."""
    want = want or {}
    changed = True
    # Four boxes at least (depth from interaction), or the idea's "Boxes:".
    while changed and r['boxes'] > want.get('boxes', 4):
        changed = False
        ends = final_position(rows, r['solution'])
        texts, drops = [], []
        for start, end in sorted(ends.items()):
            drop = to_rows(rows, {start: ' ', end: ' '})
            texts.append(level_text(drop))
            drops.append(drop)
        for drop, dr in zip(drops, rate(tool, texts, seconds)):
            if (dr and score(dr) is not None and dr['detour_share'] >= r['detour_share'] - 1e-9
                    and dr['searched'] >= r['searched']
                    and (not want or score(dr, want) >= score(r, want) - 5)):
                rows, r, changed = drop, dr, True
                break
    if r['unentered']:
        walled = to_rows(rows, {cell_of(rows, r, c, y): '#' for c, y in r['unentered']})
        wr = rate(tool, [level_text(walled)], seconds)[0]
        if wr and wr['solved'] and wr['pushes'] <= r['pushes']:
            rows, r = walled, wr
    return rows, r


def tidy(rows):
    """Walls that touch no floor are dropped from the drawing (they only frame nothing)."""
    h = len(rows)
    w = max(len(x) for x in rows)
    grid = [list(x.ljust(w)) for x in rows]
    inside = set()
    for y in range(h):
        for x in range(w):
            if grid[y][x] not in '# ':
                inside.add((x, y))
    lay = Layout(rows)
    keep = set(lay.floor)
    out = []
    for y in range(h):
        line = ''
        for x in range(w):
            c = grid[y][x]
            if c == '#':
                near = any((x + dx, y + dy) in keep for dx in (-1, 0, 1) for dy in (-1, 0, 1))
                line += '#' if near else ' '
            else:
                line += c if (x, y) in keep else ' '
        out.append(line.rstrip())
    while out and not out[0].strip():
        out.pop(0)
    while out and not out[-1].strip():
        out.pop()
    lead = min(len(x) - len(x.lstrip()) for x in out if x.strip())
    return [x[lead:] for x in out]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('ideas')
    ap.add_argument('--solver', required=True, help='vellorin-levels')
    ap.add_argument('--seed', type=int, default=1)
    ap.add_argument('--tries', type=int, default=60)
    ap.add_argument('--seconds', type=float, default=2, help='solver time per candidate')
    ap.add_argument('--final-seconds', type=float, default=60, help='solver time for the stored solution')
    ap.add_argument('--only', help='design only the idea with this title')
    ap.add_argument('--keep', type=int, default=8, help='farthest positions taken from the breadth-first search')
    ap.add_argument('--states', type=int, default=1000000, help="the breadth-first search's positions")
    args = ap.parse_args()
    text = open(args.ideas).read()
    name = args.ideas.replace('\\', '/').split('/')[-1]
    print(f'; Made by tools/levels/design/design.py {name} --seed {args.seed} --tries {args.tries} '
          f'--keep {args.keep} --states {args.states} --seconds {args.seconds:g} '
          f'--final-seconds {args.final_seconds:g}')
    print('; (edit the ideas and run it again rather than this file). The ideas say:')
    for line in text.splitlines():
        if not line.startswith(';'):
            break
        print(line)
    print()
    for meta, rows in parse_blocks(text):
        title = meta.get('title', '?')
        if args.only and title != args.only:
            continue
        lay = Layout(rows)
        pulls = int(meta.get('pulls', 60))
        # An idea's own "Tries:", "Keep:" and "Seconds:" lines stand for the command's options.
        tries = int(meta.get('tries', args.tries))
        keep = int(meta.get('keep', args.keep))
        seconds = float(meta.get('seconds', args.seconds))
        # The drawing, not its name; an idea's own "Seed:" tries other random games.
        rng = random.Random(args.seed * 7919 + sum(map(ord, '\n'.join(rows))) + 104729 * int(meta.get('seed', 0)))
        cands = []
        for _ in range(tries):
            r = reverse_play(lay, pulls, rng, int(meta.get('haul', 4 * len(lay.aims))))
            if r is not None:
                cands.append(draw(lay, *r))
        cands += farthest(args.solver, rows, keep, int(meta.get('states', args.states)))
        want = {k: float(meta[k]) for k in ('runs', 'detour', 'effort', 'boxes') if k in meta}
        rated = rate(args.solver, [level_text(c) for c in cands], seconds)
        best = None
        for c, r in zip(cands, rated):
            s = score(r, want)
            if s is not None and (best is None or s > best[0]):
                best = (s, c, r)
        if best is None:
            solved = sum(1 for r in rated if r and r['solved'])
            print(f'; {title}: no candidate came out ({len(cands)} of {tries} tries reached a start, '
                  f'{solved} solved, none with a detour)', file=sys.stderr)
            continue
        _, rows_best, r = best
        rows_best, r = trim(args.solver, rows_best, r, seconds, want)
        rows_best = tidy(rows_best)
        final = rate(args.solver, [level_text(rows_best)], args.final_seconds)[0]
        if final and final['solved']:
            r = final
        print('; Idea: ' + meta.get('idea', '(none named)'))
        print(level_text(rows_best, title, r['solution']))
        print(f'; {title}: {r["boxes"]} boxes, {r["pushes"]} pushes (bound {r["bound"]}, '
              f'{"proven" if r["proven"] else "found"}), detour {r["detour_share"]:.0%}, '
              f'runs/box {r["runs_per_box"]:.1f}, floor/box {r["floor_per_box"]:.1f}, searched {r["searched"]}, '
              f'walls {[w["frozen"] for w in r["moving_walls"]]}', file=sys.stderr)
        sys.stdout.flush()


if __name__ == '__main__':
    main()
