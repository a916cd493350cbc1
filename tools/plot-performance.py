#!/usr/bin/python3
"""Draws the figures of tools/bench-host.sh's output into one PNG and prints
the ratios docs/performance.md quotes, all taken from that one run.

    tools/plot-performance.py BENCH_OUTPUT.txt PLOT.png

Frames a second against worker threads (1920x1080), against frame size (each
tool at its default threads), and one picture end to end beside starting a
process under Wine.
"""
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import matplotlib.ticker  # noqa: E402


def read_lines(path):
    """Every figure line as (kind, {field: text}); comment lines dropped."""
    figures = []
    with open(path, encoding="utf-8") as text:
        for number, line in enumerate(text, 1):
            line = line.strip()
            if not line or line.startswith("#") or line.startswith("rc="):
                continue
            kind, *fields = line.split()
            values = {}
            for field in fields:
                name, sep, value = field.partition("=")
                if not sep:
                    sys.exit(f"plot-performance: {path}:{number}: \"{field}\" is not NAME=VALUE")
                values[name] = value
            figures.append((kind, values))
    return figures


def pixels(size):
    width, height = size.split("x")
    return int(width) * int(height)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: tools/plot-performance.py BENCH_OUTPUT.txt PLOT.png")
    source, target = sys.argv[1], sys.argv[2]
    figures = read_lines(source)
    clips = [f for kind, f in figures if kind == "clip"]
    pictures = {f["tool"]: float(f["seconds"]) for kind, f in figures if kind == "picture"}
    starts = {f["tool"]: float(f["seconds"]) for kind, f in figures if kind == "start"}
    if not clips:
        sys.exit(f"plot-performance: {source} holds no clip lines")

    full = "1920x1080"
    # The first lines at 1080p are the thread sweep; the size sweep repeats
    # 1080p later, so each list keeps the first figure it meets.
    def first(tool, route, threads, size):
        for f in clips:
            if (f["tool"], f["route"], f["threads"], f["size"]) == (tool, route, threads, size):
                return float(f["fps"])
        return None

    sweep = []
    for f in clips:
        if f["tool"] == "vfhost" and f["route"] == "file" and f["size"] == full:
            threads = int(f["threads"])
            if threads not in [t for t, _ in sweep]:
                sweep.append((threads, float(f["fps"])))
    sweep.sort()
    ff_default = first("ffmpeg", "file", "default", full)
    ff_one = first("ffmpeg", "file", "1", full)
    copy = first("cp", "file", "1", full)
    most = max(t for t, _ in sweep)
    pipe = first("vfhost", "pipe", str(most), full)

    sizes = []
    for f in clips:
        if f["size"] not in sizes:
            sizes.append(f["size"])
    sizes.sort(key=pixels)
    # The size sweep: the last figure at each size, where ffmpeg and vfhost
    # ran one after the other.
    def last(tool, threads, size):
        found = None
        for f in clips:
            if (f["tool"], f["route"], f["threads"], f["size"]) == (tool, "file", threads, size):
                found = float(f["fps"])
        return found

    fig, (threads_ax, sizes_ax, start_ax) = plt.subplots(1, 3, figsize=(16, 5))
    threads_ax.plot([t for t, _ in sweep], [v for _, v in sweep], "o-", label="vfhost render --raw (file to file)")
    if pipe:
        threads_ax.plot([most], [pipe], "s", label="vfhost, standard input to output")
    if ff_default:
        threads_ax.axhline(ff_default, color="tab:red", linestyle="--", label="ffmpeg huesaturation, default threads")
    if ff_one:
        threads_ax.axhline(ff_one, color="tab:red", linestyle=":", label="ffmpeg huesaturation, 1 thread")
    if copy:
        threads_ax.axhline(copy, color="grey", linestyle="-.", label="cp of the clip (no filtering)")
    threads_ax.set_xlabel("vfhost --threads")
    threads_ax.set_ylabel("frames a second (whole process)")
    threads_ax.set_title(f"{full} bgr24, {clips[0]['frames']} frames, /dev/shm")
    threads_ax.set_xticks([t for t, _ in sweep])
    threads_ax.set_ylim(bottom=0)
    threads_ax.grid(alpha=0.3)
    threads_ax.legend(fontsize=8)

    megapixels = [pixels(s) / 1e6 for s in sizes]
    for tool, threads, style, name in (
        ("vfhost", str(most), "o-", f"vfhost, {most} threads"),
        ("ffmpeg", "default", "s--", "ffmpeg huesaturation, default threads"),
    ):
        points = [(m, last(tool, threads, s)) for m, s in zip(megapixels, sizes)]
        points = [(m, v) for m, v in points if v is not None]
        sizes_ax.plot([m for m, _ in points], [v for _, v in points], style, label=name)
    sizes_ax.set_xscale("log")
    sizes_ax.set_yscale("log")
    sizes_ax.set_xticks(megapixels)
    sizes_ax.set_xticklabels(sizes, fontsize=8)
    sizes_ax.minorticks_off()
    sizes_ax.set_yticks([t for t in (10, 25, 50, 100, 200, 400, 800, 1600)])
    sizes_ax.yaxis.set_major_formatter(matplotlib.ticker.ScalarFormatter())
    sizes_ax.set_xlabel("frame size")
    sizes_ax.set_ylabel("frames a second (whole process)")
    sizes_ax.set_title("against frame size (4K clips a quarter as long)")
    sizes_ax.grid(alpha=0.3, which="both")
    sizes_ax.legend(fontsize=8)

    bars = []
    for name, key, table in (
        ("vfhost\nPNG to PNG", "vfhost", pictures),
        ("ImageMagick\n-modulate", "imagemagick", pictures),
        ("vfhost info", "vfhost-info", starts),
        ("empty\nprogram", "empty-process", starts),
        ("empty program\n+ user32", "empty-user32-process", starts),
        ("wine cmd\n/c exit", "wine-cmd", starts),
    ):
        if key in table:
            bars.append((name, table[key] * 1000))
    start_ax.bar([n for n, _ in bars], [v for _, v in bars],
                 color=["tab:blue", "tab:red", "tab:blue", "grey", "grey", "grey"][: len(bars)])
    for i, (_, v) in enumerate(bars):
        start_ax.text(i, v, f"{v:.0f}", ha="center", va="bottom", fontsize=8)
    start_ax.set_ylabel("milliseconds")
    start_ax.set_title(f"one {full} picture; starting under Wine")
    start_ax.tick_params(axis="x", labelsize=7)
    start_ax.grid(alpha=0.3, axis="y")

    fig.tight_layout()
    fig.savefig(target, dpi=100)

    best_threads, best_fps = max(sweep, key=lambda p: p[1])
    print(f"vfhost at {full}: best {best_fps:.1f} fps at {best_threads} threads; "
          f"{sweep[0][1]:.1f} fps at {sweep[0][0]} thread")
    if ff_default:
        print(f"vfhost best / ffmpeg default threads: {best_fps / ff_default:.2f}x")
    if ff_one:
        print(f"vfhost 1 thread / ffmpeg 1 thread: {sweep[0][1] / ff_one:.2f}x")
    if copy:
        print(f"vfhost best / cp of the clip: {best_fps / copy:.2f}x")
    for s in sizes:
        ours, theirs = last("vfhost", str(most), s), last("ffmpeg", "default", s)
        if ours and theirs:
            print(f"{s}: vfhost {ours:.1f} fps, ffmpeg {theirs:.1f} fps, {ours / theirs:.2f}x")
    if "vfhost" in pictures and "imagemagick" in pictures:
        print(f"picture: vfhost {pictures['vfhost']:.3f} s, ImageMagick {pictures['imagemagick']:.3f} s, "
              f"{pictures['imagemagick'] / pictures['vfhost']:.2f}x")


if __name__ == "__main__":
    main()
