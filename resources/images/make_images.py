#!/usr/bin/env python3
"""Writes the program's SVG images: the tool-bar, speed and zoom images (each in a coloured "hot"
and a grey "normal" form), the application icon and the pick-colour cursor.

Run it in this folder after changing a drawing; the SVG files it writes are what the build uses.

The small images are drawn on a 16 x 16 grid: filled shapes sit on whole pixels and 1-pixel
strokes on half pixels, so that they stay sharp at 16 pixels. In the hot images every shading
part is exactly SHADE (#808080): the window repaints that grey in the theme's button-shadow
colour. The normal images are the hot ones with every colour turned into a light grey of the
same lightness, so that the two forms keep the same shapes and contrasts.
"""

import math
import os

SHADE = "#808080"
WHITE = "#ffffff"
BLUE = "#2f7fd8"
BLUE_LIGHT = "#cfe3f8"
GREEN = "#2e9e4f"
RED = "#d8433b"
AMBER = "#f2b230"
AMBER_DARK = "#d89419"
AMBER_LIGHT = "#ffe48a"
INK = SHADE


def svg(body, size=16):
    return (
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" '
        f'viewBox="0 0 {size} {size}">\n{body}</svg>\n'
    )


# --- tool bar images, by image index ---------------------------------------------------------

def open_file():
    return (
        f'<path d="M1.5 3.5h4l1.5 1.5h6.5v8.5h-12z" fill="{AMBER_DARK}" stroke="{SHADE}"/>\n'
        f'<path d="M3.5 7.5h11.5l-2.5 6h-11z" fill="{AMBER}" stroke="{SHADE}" '
        f'stroke-linejoin="round"/>\n'
    )


def close_file():
    return (
        f'<path d="M2.5 1.5h6l3 3v10h-9z" fill="{WHITE}" stroke="{SHADE}"/>\n'
        f'<path d="M8.5 1.5v3h3" fill="none" stroke="{SHADE}"/>\n'
        f'<circle cx="11.5" cy="11.5" r="4" fill="{RED}"/>\n'
        f'<path d="M9.75 9.75l3.5 3.5M13.25 9.75l-3.5 3.5" stroke="{WHITE}" stroke-width="1.5" '
        f'stroke-linecap="round"/>\n'
    )


def copy_image():
    return (
        f'<rect x="1.5" y="1.5" width="8" height="10" fill="{WHITE}" stroke="{SHADE}"/>\n'
        f'<rect x="6.5" y="4.5" width="8" height="10" fill="{BLUE_LIGHT}" stroke="{BLUE}"/>\n'
        f'<path d="M8 7.5h5M8 9.5h5M8 11.5h3" stroke="{BLUE}"/>\n'
    )


def about():
    return (
        f'<circle cx="8" cy="8" r="7" fill="{BLUE}"/>\n'
        f'<rect x="7" y="7" width="2" height="5" fill="{WHITE}"/>\n'
        f'<rect x="7" y="4" width="2" height="2" fill="{WHITE}"/>\n'
    )


def comments():
    return (
        f'<path d="M3 1.5h10a1.5 1.5 0 0 1 1.5 1.5v7a1.5 1.5 0 0 1-1.5 1.5h-6.5l-3.5 3v-3h-0.5'
        f'a1.5 1.5 0 0 1-1.5-1.5v-7a1.5 1.5 0 0 1 1.5-1.5z" fill="{AMBER_LIGHT}" '
        f'stroke="{SHADE}" stroke-linejoin="round"/>\n'
        f'<path d="M4 4.5h8M4 6.5h8M4 8.5h5" stroke="{AMBER_DARK}"/>\n'
    )


def point(cx, cy, r, degrees):
    a = math.radians(degrees)
    return cx + r * math.cos(a), cy - r * math.sin(a)


def gauge(needle_degrees, fill_colour):
    """A speedometer: grey track, the part up to the needle in colour, the needle, the hub."""
    cx, cy, r = 8.0, 10.5, 6.0
    x0, y0 = point(cx, cy, r, 180)
    x1, y1 = point(cx, cy, r, 0)
    xn, yn = point(cx, cy, r, needle_degrees)
    large = 0
    tip_x, tip_y = point(cx, cy, r - 1.0, needle_degrees)
    return (
        f'<path d="M{x0:.2f} {y0:.2f}A{r} {r} 0 0 1 {x1:.2f} {y1:.2f}" fill="none" '
        f'stroke="{SHADE}" stroke-width="2" stroke-linecap="round"/>\n'
        f'<path d="M{x0:.2f} {y0:.2f}A{r} {r} 0 {large} 1 {xn:.2f} {yn:.2f}" fill="none" '
        f'stroke="{fill_colour}" stroke-width="2" stroke-linecap="round"/>\n'
        f'<path d="M{cx} {cy}L{tip_x:.2f} {tip_y:.2f}" stroke="{INK}" stroke-width="1.5" '
        f'stroke-linecap="round"/>\n'
        f'<circle cx="{cx}" cy="{cy}" r="1.75" fill="{INK}"/>\n'
        f'<rect x="2" y="13" width="12" height="1" fill="{SHADE}"/>\n'
    )


def animation_speed():
    return gauge(55, GREEN)


def start():
    return (
        f'<path d="M4.5 2.5l9 5.5-9 5.5z" fill="{GREEN}" stroke="{GREEN}" '
        f'stroke-linejoin="round"/>\n'
    )


def pause():
    return (
        f'<rect x="3" y="2" width="3.5" height="12" rx="1" fill="{BLUE}"/>\n'
        f'<rect x="9.5" y="2" width="3.5" height="12" rx="1" fill="{BLUE}"/>\n'
    )


def stop():
    return f'<rect x="2.5" y="2.5" width="11" height="11" rx="1.5" fill="{RED}"/>\n'


def frame_control():
    holes = "".join(
        f'<rect x="{x}" y="{y}" width="2" height="1" fill="{WHITE}"/>\n'
        for x in (2, 5, 9, 12) for y in (3, 12)
    )
    return (
        f'<rect x="1" y="2" width="14" height="12" rx="1.5" fill="{SHADE}"/>\n'
        f'{holes}'
        f'<rect x="2" y="5" width="12" height="6" fill="{BLUE_LIGHT}"/>\n'
        f'<path d="M5 6l4 2-4 2z" fill="{BLUE}"/>\n'
        f'<rect x="9.5" y="6" width="1.5" height="4" fill="{BLUE}"/>\n'
    )


def preferences():
    tracks = "".join(
        f'<rect x="1" y="{y}" width="14" height="1" fill="{SHADE}"/>\n' for y in (3, 8, 13)
    )
    knobs = "".join(
        f'<rect x="{x}.5" y="{y - 1.5}" width="3" height="4" rx="1" fill="{BLUE}" '
        f'stroke="{WHITE}"/>\n'
        for x, y in ((3, 3), (9, 8), (5, 13))
    )
    return tracks + knobs


def zoom():
    return (
        f'<path d="M9.5 9.5l4.5 4.5" stroke="{SHADE}" stroke-width="2.5" '
        f'stroke-linecap="round"/>\n'
        f'<circle cx="6.5" cy="6.5" r="4.75" fill="{BLUE_LIGHT}" stroke="{BLUE}" '
        f'stroke-width="1.5"/>\n'
        f'<path d="M4 6.5h5M6.5 4v5" stroke="{BLUE}" stroke-width="1.5"/>\n'
    )


def back_color():
    return (
        f'<rect x="1.5" y="1.5" width="13" height="13" rx="2" fill="{WHITE}" stroke="{SHADE}"/>\n'
        f'<rect x="3" y="3" width="5" height="5" fill="{RED}"/>\n'
        f'<rect x="8" y="3" width="5" height="5" fill="{GREEN}"/>\n'
        f'<rect x="3" y="8" width="5" height="5" fill="{BLUE}"/>\n'
        f'<rect x="8" y="8" width="5" height="5" fill="{AMBER}"/>\n'
    )


TOOLBAR = [
    open_file, close_file, copy_image, about, comments, animation_speed, start, pause, stop,
    frame_control, preferences, zoom, back_color,
]

# --- speed images: 25, 50, 100, 200 and 300 percent --------------------------------------------

SPEEDS = [(160, BLUE), (125, BLUE), (90, GREEN), (55, AMBER_DARK), (20, RED)]

# --- zoom images: actual size, fit width, fit height -------------------------------------------


def zoom_actual_size():
    return (
        f'<rect x="1.5" y="2.5" width="13" height="11" rx="1" fill="{BLUE_LIGHT}" '
        f'stroke="{SHADE}"/>\n'
        f'<path d="M3.5 6.5l1.5-1.5v6" fill="none" stroke="{BLUE}" stroke-width="1.5"/>\n'
        f'<rect x="7.25" y="6" width="1.5" height="1.5" fill="{BLUE}"/>\n'
        f'<rect x="7.25" y="9.5" width="1.5" height="1.5" fill="{BLUE}"/>\n'
        f'<path d="M10.5 6.5l1.5-1.5v6" fill="none" stroke="{BLUE}" stroke-width="1.5"/>\n'
    )


def zoom_fit_width():
    return (
        f'<rect x="1" y="2" width="1.5" height="12" fill="{SHADE}"/>\n'
        f'<rect x="13.5" y="2" width="1.5" height="12" fill="{SHADE}"/>\n'
        f'<path d="M5 8h6" stroke="{BLUE}" stroke-width="2"/>\n'
        f'<path d="M3.5 8l3-3.5v7zM12.5 8l-3-3.5v7z" fill="{BLUE}"/>\n'
    )


def zoom_fit_height():
    return f'<g transform="rotate(90 8 8)">\n{zoom_fit_width()}</g>\n'


ZOOMS = [zoom_actual_size, zoom_fit_width, zoom_fit_height]

# --- the application icon and the cursor -------------------------------------------------------


def application_icon():
    return svg(
        '<defs>\n'
        '<linearGradient id="back" x1="0" y1="0" x2="0" y2="1">\n'
        '<stop offset="0" stop-color="#4f8df0"/><stop offset="1" stop-color="#6a4fd0"/>\n'
        '</linearGradient>\n'
        '<linearGradient id="sky" x1="0" y1="0" x2="0" y2="1">\n'
        '<stop offset="0" stop-color="#bfe0ff"/><stop offset="1" stop-color="#eaf5ff"/>\n'
        '</linearGradient>\n'
        '</defs>\n'
        '<rect x="8" y="8" width="112" height="112" rx="26" fill="url(#back)"/>\n'
        '<rect x="22" y="28" width="84" height="66" rx="8" fill="#ffffff"/>\n'
        '<rect x="28" y="34" width="72" height="54" rx="4" fill="url(#sky)"/>\n'
        '<circle cx="82" cy="50" r="8" fill="#ffc940"/>\n'
        '<path d="M28 88v-14l18-20 16 17 10-9 28 26z" fill="#34a35a"/>\n'
        '<path d="M28 88v-6l18-13 16 11 10-6 28 14z" fill="#2a8a4a"/>\n'
        '<circle cx="94" cy="94" r="22" fill="#ff7043" stroke="#ffffff" stroke-width="5"/>\n'
        '<path d="M88 83v22l18-11z" fill="#ffffff" stroke="#ffffff" stroke-width="3" '
        'stroke-linejoin="round"/>\n',
        128,
    )


def pick_color_cursor():
    """An eyedropper whose tip is the hot spot, pixel (1, 30): the drawing runs along the local x
    axis from the tip and is turned to point down-left onto that pixel's centre."""
    return svg(
        '<g transform="translate(1.5 30.5) rotate(-45)" stroke="#000000" stroke-width="1" '
        'stroke-linejoin="round">\n'
        '<path d="M0 0l6-1.5h8v3h-8z" fill="#ffffff"/>\n'
        '<rect x="14" y="-3" width="12" height="6" fill="#ffffff"/>\n'
        '<rect x="16" y="-1.5" width="8" height="3" fill="#5aa0e6" stroke="none"/>\n'
        '<rect x="26" y="-5.5" width="3" height="11" rx="1" fill="#3a3a3a"/>\n'
        '<rect x="29" y="-4" width="8" height="8" rx="3.5" fill="#3a3a3a"/>\n'
        '</g>\n',
        32,
    )


# --- the normal (grey) form ----------------------------------------------------------------------


def grey_of(colour):
    """A light grey of the colour's lightness; white and the shading grey stay as they are."""
    r, g, b = (int(colour[i:i + 2], 16) for i in (1, 3, 5))
    if colour in (WHITE, SHADE):
        return colour
    lightness = 0.299 * r + 0.587 * g + 0.114 * b
    level = round(96 + lightness * 0.55)
    return f"#{level:02x}{level:02x}{level:02x}"


def muted(body):
    for colour in (BLUE, BLUE_LIGHT, GREEN, RED, AMBER, AMBER_DARK, AMBER_LIGHT, INK):
        body = body.replace(f'"{colour}"', f'"{grey_of(colour)}"')
    return body


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="ascii") as f:
        f.write(text)


def write_pair(folder, index, body):
    write(f"{folder}/hot/{index}.svg", svg(body))
    write(f"{folder}/normal/{index}.svg", svg(muted(body)))


def main():
    for index, draw in enumerate(TOOLBAR):
        write_pair("toolbar", index, draw())
    for index, (degrees, colour) in enumerate(SPEEDS):
        write_pair("speed", index, gauge(degrees, colour))
    for index, draw in enumerate(ZOOMS):
        write_pair("zoom", index, draw())
    write("icons/pelo.svg", application_icon())
    write("cursors/pickcolor.svg", pick_color_cursor())


if __name__ == "__main__":
    main()
