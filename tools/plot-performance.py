#!/usr/bin/python3
"""Draws the figures of tools/bench-host.sh's output into one PNG and prints
the ratios docs/performance.md quotes, all taken from that one run.

    tools/plot-performance.py BENCH_OUTPUT.txt PLOT.png

Frames a second against worker threads (1920x1080), against frame size (each
tool at its default threads); the user's paths: a clip transcoded through
huevideo beside ffmpeg with no filter and with huesaturation (wall and
processor time as times the bare transcode's, and on two cores), and one
picture end to end (with Wine's desktop up, and as a lone job); starting a
process under Wine; how close the conversions around the filter come back
against zimg's bilinear upsampling and swscale's accurate round trip.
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
    transcodes = [f for kind, f in figures if kind == "transcode"]
    conversions = [f for kind, f in figures if kind == "conversion"]
    pictures = {(f["tool"], f.get("desktop", "up")): float(f["seconds"]) for kind, f in figures if kind == "picture"}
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
        if f["tool"] == "vfhost" and f["route"] == "file" and f["size"] == full and f["threads"].isdigit():
            threads = int(f["threads"])
            if threads not in [t for t, _ in sweep]:
                sweep.append((threads, float(f["fps"])))
    sweep.sort()
    ff_default = first("ffmpeg", "file", "default", full)
    ff_one = first("ffmpeg", "file", "1", full)
    copy = first("cp", "file", "1", full)
    ours_default = first("vfhost", "file", "default", full)
    pipe = first("vfhost", "pipe", "default", full)
    cats = first("cat", "pipe", "1", full)

    sizes = []
    for f in clips:
        if f["size"] not in sizes:
            sizes.append(f["size"])
    sizes.sort(key=pixels)

    # The size sweep: the last figure at each size, where ffmpeg and vfhost
    # took turns.
    def last(tool, threads, size):
        found = None
        for f in clips:
            if (f["tool"], f["route"], f["threads"], f["size"]) == (tool, "file", threads, size):
                found = float(f["fps"])
        return found

    fig, axes = plt.subplots(2, 3, figsize=(17, 10))
    threads_ax, sizes_ax, start_ax = axes[0]
    transcode_ax, picture_ax, cpu_ax = axes[1]

    threads_ax.plot([t for t, _ in sweep], [v for _, v in sweep], "o-", label="vfhost render --raw (file to file)")
    if ours_default:
        threads_ax.axhline(ours_default, color="tab:blue", linestyle=":", label="vfhost at its default threads")
    if pipe:
        threads_ax.axhline(pipe, color="tab:green", linestyle="--", label="cat | vfhost | cat (default threads)")
    if cats:
        threads_ax.axhline(cats, color="tab:olive", linestyle="-.", label="cat | cat | cat")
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
    threads_ax.legend(fontsize=7)

    megapixels = [pixels(s) / 1e6 for s in sizes]
    for tool, style, name in (
        ("vfhost", "o-", "vfhost, default threads"),
        ("ffmpeg", "s--", "ffmpeg huesaturation, default threads"),
    ):
        points = [(m, last(tool, "default", s)) for m, s in zip(megapixels, sizes)]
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
    sizes_ax.set_title("raw frames against frame size (4K clips a quarter as long)")
    sizes_ax.grid(alpha=0.3, which="both")
    sizes_ax.legend(fontsize=8)

    bars = []
    for name, key in (
        ("vfhost info", "vfhost-info"),
        ("vfhost.exe\ninfo", "vfhost-info-direct"),
        ("empty\nprogram", "empty-process"),
        ("empty, plain\nwine", "empty-process-plain-wine"),
        ("empty program\n+ user32", "empty-user32-process"),
        ("wine cmd\n/c exit", "wine-cmd"),
    ):
        if key in starts:
            bars.append((name, starts[key] * 1000))
    start_ax.bar([n for n, _ in bars], [v for _, v in bars], color="grey")
    for i, (_, v) in enumerate(bars):
        start_ax.text(i, v, f"{v:.0f}", ha="center", va="bottom", fontsize=8)
    start_ax.set_ylabel("milliseconds (median)")
    start_ax.set_title("starting under Wine, the desktop up")
    start_ax.tick_params(axis="x", labelsize=7)
    start_ax.grid(alpha=0.3, axis="y")

    transcode_sizes = []
    for f in transcodes:
        if f["size"] not in transcode_sizes:
            transcode_sizes.append(f["size"])
    transcode_sizes.sort(key=pixels)

    # Each figure by (tool, size, cores); lines without cores are all of them.
    def transcode(tool, size, cores, field):
        for f in transcodes:
            if (f["tool"], f["size"], f.get("cores", "all")) == (tool, size, cores) and field in f:
                return float(f[field])
        return None

    def ratio(tool, size, cores, field):
        ours, bare = transcode(tool, size, cores, field), transcode("bare", size, cores, field)
        return ours / bare if ours and bare else 0

    # Wall and processor time beside each other, as times the bare transcode's.
    bars = (("huevideo", "all", "seconds", "huevideo, wall", "tab:green", None),
            ("huevideo", "all", "cpu", "huevideo, processor", "tab:green", "//"),
            ("huevideo", "2", "seconds", "huevideo on 2 cores, wall", "tab:olive", None),
            ("ffmpeg", "all", "seconds", "ffmpeg huesaturation, wall", "tab:red", None),
            ("ffmpeg", "all", "cpu", "ffmpeg huesaturation, processor", "tab:red", "//"))
    width = 0.16
    tallest = 1.0
    for i, (tool, cores, field, name, colour, hatch) in enumerate(bars):
        xs = [k + (i - 2) * width for k in range(len(transcode_sizes))]
        ratios = [ratio(tool, s, cores, field) for s in transcode_sizes]
        tallest = max([tallest] + ratios)
        transcode_ax.bar(xs, ratios, width, label=name, color=colour, hatch=hatch, edgecolor="white")
        for x, r in zip(xs, ratios):
            if r:
                transcode_ax.text(x, r, f"{r:.2f}", ha="center", va="bottom", fontsize=7, rotation=90)
    transcode_ax.axhline(1.15, color="tab:blue", linestyle=":", label="1.15 times the bare transcode")
    transcode_ax.set_ylim(0, tallest * 1.45)
    transcode_ax.set_xticks(range(len(transcode_sizes)))
    transcode_ax.set_xticklabels(transcode_sizes)
    transcode_ax.set_ylabel("time / ffmpeg's bare transcode's (the same cores)")
    frames = transcodes[0]["frames"] if transcodes else "?"
    transcode_ax.set_title(f"H.264 + AAC to H.264 crf 18, sound copied ({frames} frames)")
    transcode_ax.grid(alpha=0.3, axis="y")
    transcode_ax.legend(fontsize=7, loc="upper left", ncol=2)

    # The conversions: how close each comes back, against its reference.
    pairs = []
    for f in conversions:
        if f["tool"] != "huevideo":
            continue
        reference = "zimg-bilinear" if f["target"] == "upsample" else "ffmpeg-accurate"
        for g in conversions:
            if (g["target"], g.get("format"), g["picture"], g["tool"]) == (
                    f["target"], f.get("format"), f["picture"], reference):
                short = f.get("format", "").replace("yuv", "").replace("p10le", " 10-bit").rstrip("p")
                label = ("up" if f["target"] == "upsample" else short) + "\n" + f["picture"][:4]
                pairs.append((label, float(f["psnr"]) - float(g["psnr"])))
    if pairs:
        cpu_ax.bar(range(len(pairs)), [d for _, d in pairs],
                   color=["tab:green" if d >= 0 else "tab:red" for _, d in pairs])
        for k, (_, d) in enumerate(pairs):
            cpu_ax.text(k, d, f"{d:+.1f}", ha="center", va="bottom" if d >= 0 else "top", fontsize=7)
        cpu_ax.set_xticks(range(len(pairs)))
        cpu_ax.set_xticklabels([n for n, _ in pairs], fontsize=6)
        cpu_ax.axhline(0, color="black", linewidth=0.8)
    cpu_ax.set_ylabel("huevideo's PSNR − the reference's, dB")
    cpu_ax.set_title("conversions: huevideo against zimg bilinear up, swscale's round trip", fontsize=10)
    cpu_ax.grid(alpha=0.3, axis="y")

    picture_tools = (("huevideo", "huevideo"), ("vfhost", "vfhost\n--picture"), ("imagemagick", "ImageMagick"),
                     ("ffmpeg", "ffmpeg,\nno filter"), ("ffmpeg-huesaturation", "ffmpeg\nhuesaturation"))
    for i, (desktop, name, colour) in enumerate((("up", "Wine's desktop up", "tab:blue"),
                                                 ("lone", "a lone job", "tab:orange"))):
        xs, values = [], []
        for k, (tool, _) in enumerate(picture_tools):
            if (tool, desktop) in pictures:
                xs.append(k + (i - 0.5) * 0.4)
                values.append(pictures[(tool, desktop)] * 1000)
        picture_ax.bar(xs, values, 0.4, label=name, color=colour)
        for x, v in zip(xs, values):
            picture_ax.text(x, v, f"{v:.0f}", ha="center", va="bottom", fontsize=8)
    picture_ax.set_xticks(range(len(picture_tools)))
    picture_ax.set_xticklabels([n for _, n in picture_tools], fontsize=8)
    picture_ax.set_ylabel("milliseconds (median)")
    picture_ax.set_title(f"one {full} picture, PNG to PNG")
    picture_ax.grid(alpha=0.3, axis="y")
    picture_ax.legend(fontsize=8)

    fig.tight_layout()
    fig.savefig(target, dpi=90)

    best_threads, best_fps = max(sweep, key=lambda p: p[1])
    print(f"vfhost at {full}: best {best_fps:.1f} fps at {best_threads} threads; "
          f"{sweep[0][1]:.1f} fps at {sweep[0][0]} thread; default {ours_default or 0:.1f} fps")
    if ff_default:
        print(f"vfhost default / ffmpeg default threads: {(ours_default or 0) / ff_default:.2f}x")
    if ff_one:
        print(f"vfhost 1 thread / ffmpeg 1 thread: {sweep[0][1] / ff_one:.2f}x")
    if copy:
        print(f"vfhost default / cp of the clip: {(ours_default or 0) / copy:.2f}x")
    if pipe and cats:
        print(f"cat | vfhost | cat {pipe:.1f} fps, cat | cat | cat {cats:.1f} fps: {pipe / cats:.2f}x")
    for s in sizes:
        ours, theirs = last("vfhost", "default", s), last("ffmpeg", "default", s)
        if ours and theirs:
            print(f"{s}: vfhost {ours:.1f} fps, ffmpeg {theirs:.1f} fps, {ours / theirs:.2f}x")
    for s in transcode_sizes:
        for cores in ("all", "2"):
            bare, ours = transcode("bare", s, cores, "seconds"), transcode("huevideo", s, cores, "seconds")
            if not (bare and ours):
                continue
            line = (f"transcode {s} on {cores} cores: huevideo wall {ours:.2f} s = {ours / bare:.2f}x the bare "
                    f"transcode ({bare:.2f} s)")
            bare_cpu, ours_cpu = transcode("bare", s, cores, "cpu"), transcode("huevideo", s, cores, "cpu")
            if bare_cpu and ours_cpu:
                line += f"; processor {ours_cpu:.2f} s = {ours_cpu / bare_cpu:.2f}x ({bare_cpu:.2f} s)"
            bare_sys, ours_sys = transcode("bare", s, cores, "sys"), transcode("huevideo", s, cores, "sys")
            if bare_sys is not None and ours_sys is not None and bare_cpu and ours_cpu:
                line += (f"; the kernel's share {100 * ours_sys / ours_cpu:.1f} % (bare "
                         f"{100 * bare_sys / bare_cpu:.1f} %)")
            ff = transcode("ffmpeg", s, cores, "seconds")
            if ff:
                line += f"; ffmpeg huesaturation {ff:.2f} s = {ff / ours:.2f}x huevideo"
            print(line)
    for f in conversions:
        print(f"conversion {f['target']} {f.get('format', '')} {f['picture']} {f['tool']}: {f['psnr']} dB")
    for desktop in ("up", "lone"):
        ours, theirs = pictures.get(("huevideo", desktop)), pictures.get(("imagemagick", desktop))
        if ours and theirs:
            print(f"picture, desktop {desktop}: huevideo {ours:.3f} s, ImageMagick {theirs:.3f} s, "
                  f"huevideo / ImageMagick {ours / theirs:.2f}x")


if __name__ == "__main__":
    main()
