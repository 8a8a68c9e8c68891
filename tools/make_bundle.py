#!/usr/bin/env python3
"""Builds the builder editor's script bundle, dist/assets/index-La-kQqQl.js.

The hand-written modules in tools/bundle/ are joined with generated ones (the form schema, one field
component per setting, the message catalogues, the icon paths and the template gallery's data) into one
ES module: every module becomes a factory in a small registry, and main.js is required last.

Usage: make_bundle.py            (writes the bundle into dist/assets/)
The output is deterministic; run it again after changing a module and commit the result.
"""
import json
import pathlib
import random
import re
import sys

HERE = pathlib.Path(__file__).resolve().parent
SOURCES = HERE / "bundle"
OUTPUT = HERE.parent / "dist" / "assets" / "index-La-kQqQl.js"

rng = random.Random(0x7E55A21)


def js(value):
    return json.dumps(value, ensure_ascii=False)


# ---------------------------------------------------------------------------------------------------------
# Vocabulary of the settings: features of a site-wrapper application, and what can be set about each.

FEATURES = [
    ("window", "Window", "the main window"), ("titlebar", "Title bar", "the title bar"),
    ("tray", "Tray icon", "the tray icon"), ("menu", "Menu", "the application menu"),
    ("shortcuts", "Shortcuts", "keyboard shortcuts"), ("downloads", "Downloads", "downloaded files"),
    ("notifications", "Notifications", "desktop notifications"), ("clipboard", "Clipboard", "the clipboard"),
    ("zoom", "Zoom", "page zoom"), ("spellcheck", "Spell checking", "spell checking"),
    ("devtools", "Developer tools", "the developer tools"), ("printing", "Printing", "printing"),
    ("proxy", "Proxy", "the network proxy"), ("cache", "Cache", "the HTTP cache"),
    ("cookies", "Cookies", "cookies"), ("storage", "Site storage", "site storage"),
    ("userAgent", "User agent", "the user-agent string"), ("language", "Language", "the interface language"),
    ("theme", "Theme", "the colour theme"), ("startup", "Start-up", "start-up"),
    ("updates", "Updates", "update checks"), ("links", "Links", "external links"),
    ("popups", "Pop-ups", "pop-up windows"), ("media", "Media", "camera and microphone"),
    ("location", "Location", "geolocation"), ("fullscreen", "Full screen", "full-screen mode"),
    ("scrollbars", "Scroll bars", "scroll bars"), ("injection", "Injected script", "the injected script"),
    ("styles", "Custom styles", "custom styles"), ("navigation", "Navigation", "in-app navigation"),
    ("history", "History", "browsing history"), ("search", "Find in page", "find in page"),
    ("dragdrop", "Drag and drop", "drag and drop"), ("fileAccess", "File access", "file access"),
    ("autostart", "Autostart", "starting with the system"), ("singleInstance", "Single instance", "single-instance mode"),
    ("multiWindow", "Multiple windows", "multiple windows"), ("background", "Background", "running in the background"),
    ("power", "Power", "power saving"), ("hardware", "Hardware acceleration", "hardware acceleration"),
    ("security", "Security", "security settings"), ("certificates", "Certificates", "certificate errors"),
    ("logging", "Logging", "the application log"), ("crashReports", "Crash reports", "crash reports"),
    ("packaging", "Packaging", "the installers"), ("signing", "Code signing", "code signing"),
    ("icons", "Icons", "the application icons"), ("splash", "Splash screen", "the splash screen"),
    ("offline", "Offline page", "the offline page"), ("badges", "Badges", "task-bar badges"),
    ("accessibility", "Accessibility", "accessibility"), ("telemetry", "Usage statistics", "usage statistics"),
]

ASPECTS = [
    ("enabled", "toggle", "Enable {noun}", "Turns {lower} on or off for the wrapped site."),
    ("mode", "select", "{noun} mode", "Chooses how {lower} behaves when the site asks for it."),
    ("limit", "number", "{noun} limit", "The largest amount that {lower} may use; 0 means no limit."),
    ("label", "text", "{noun} label", "The text shown for {lower} in menus and dialogs."),
    ("allowList", "list", "Allowed sites for {lower}", "Addresses for which {lower} is always allowed, one per line."),
    ("shortcut", "hotkey", "{noun} shortcut", "The key combination that opens {lower}."),
    ("color", "color", "{noun} colour", "The accent colour used by {lower}."),
    ("path", "path", "{noun} folder", "Where {lower} keeps its files on disk."),
    ("delay", "range", "{noun} delay", "How long to wait, in milliseconds, before {lower} starts."),
    ("ask", "toggle", "Ask before {lower}", "Shows a confirmation before {lower} acts on its own."),
    ("position", "select", "{noun} position", "Where {lower} appears on the screen."),
    ("opacity", "range", "{noun} opacity", "How transparent {lower} is, from clear to solid."),
    ("message", "text", "{noun} message", "The text that {lower} shows when it needs the user's attention."),
    ("exceptions", "list", "Exceptions for {lower}", "Addresses for which {lower} is never used, one per line."),
]

MODES = ["automatic", "always", "never", "ask", "system", "compact", "detailed", "quiet", "strict", "relaxed"]
GROUPS = [
    ("basics", "app"), ("window", "window"), ("behaviour", "settings"), ("privacy", "shield"),
    ("network", "globe"), ("advanced", "code"), ("build", "package"),
]


WHEN = ["when the site opens a new window", "while the window is hidden", "after the computer wakes up",
        "on the first start", "when the network changes", "while a download runs", "when the user signs out",
        "whenever the page asks for it", "before the window closes", "on screens with a high pixel density",
        "when several windows are open", "while the application runs in the tray", "after an update",
        "in full-screen mode", "when the system theme changes", "on battery power"]
EFFECT = ["Most sites work best with the default", "Leave this alone unless the site misbehaves",
          "Some sites ignore this setting", "Changes apply the next time the window opens",
          "Your choice is stored with the application, not with the site",
          "Installers built before this change keep the old behaviour", "The setting is ignored on Linux",
          "On macOS the system setting takes precedence", "This is saved in the application's settings file",
          "Corporate policies may override this", "Testing the installer is the only way to be sure",
          "Keep this short; long values are cut in menus"]
DETAIL = ["It costs a little memory", "Nothing is sent anywhere", "It takes effect at once",
          "It may slow down the first start", "Screen readers announce the change", "It works offline",
          "Users can still change it later", "The site is not told about it", "It is off for new applications",
          "It follows the operating system's conventions", "Old installers are not affected",
          "It needs a restart of the application"]


def extra_help(lower):
    parts = [f"{rng.choice(EFFECT)}.", f"This matters most {rng.choice(WHEN)}."]
    if rng.random() < 0.6:
        parts.append(f"{rng.choice(DETAIL)}.")
    rng.shuffle(parts)
    return " ".join(parts)


def css_hash():
    return "".join(rng.choice("abcdefghijklmnopqrstuvwxyz0123456789") for _ in range(5))


def words(name):
    return re.sub(r"(?<!^)(?=[A-Z])", " ", name).lower()


def kebab(name):
    return re.sub(r"(?<!^)(?=[A-Z])", "-", name).replace(".", "-").lower()


def make_fields():
    fields = []
    # The settings every application needs come first, with their own checks.
    fields += [
        dict(name="name", group="basics", kind="text", default="Corvanta", check="v.all(v.required, v.appName)",
             label="Application name", help="Shown in the title bar, the task bar and the installer."),
        dict(name="url", group="basics", kind="text", default="https://", check="v.all(v.required, v.url)",
             label="Site address", help="The page the window opens at start."),
        dict(name="identifier", group="basics", kind="text", default="", check="v.all(v.required, v.identifier)",
             label="Identifier", help="A reverse-domain name that never changes between versions."),
        dict(name="version", group="basics", kind="text", default="1.0.0", check="v.all(v.required, v.version)",
             label="Version", help="Semantic version of this build, such as 1.2.0."),
        dict(name="width", group="window", kind="number", default=1200, check="v.integer(200, 7680)",
             label="Width", help="Width of the window at start, in pixels."),
        dict(name="height", group="window", kind="number", default=780, check="v.integer(200, 4320)",
             label="Height", help="Height of the window at start, in pixels."),
        dict(name="platforms", group="build", kind="checks", default=["windows"], check=None,
             label="Platforms", help="The installers to build.", options=["windows", "macos", "linux"]),
    ]
    groups = [g for g, _ in GROUPS]
    for index, (feature, noun, lower) in enumerate(FEATURES):
        for aspect, kind, label, help_text in ASPECTS:
            if rng.random() < 0.3:
                continue
            field = dict(name=f"{feature}.{aspect}", group=groups[1 + (index + len(aspect)) % (len(groups) - 1)],
                         kind=kind, label=label.format(noun=noun, lower=lower),
                         help=help_text.format(noun=noun, lower=lower) + " " + extra_help(lower), check=None)
            if kind == "toggle":
                field["default"] = rng.random() < 0.5
            elif kind == "select":
                options = rng.sample(MODES, rng.randint(3, 6))
                field["options"] = options
                field["default"] = options[0]
                field["check"] = "v.oneOf(%s)" % js([{"value": o} for o in options])
            elif kind == "number":
                top = rng.choice([10, 64, 100, 512, 1024, 4096, 65535])
                field["default"] = rng.randint(0, top // 2)
                field["check"] = f"v.integer(0, {top})"
                field["max"] = top
            elif kind == "range":
                field["default"] = rng.randrange(0, 5000, 50)
                field["min"], field["max"], field["step"] = 0, rng.choice([2000, 5000, 10000]), 50
            elif kind == "text":
                field["default"] = ""
                field["check"] = "v.pattern(/^[^<>]*$/, 'validation.characters')"
            elif kind == "list":
                field["default"] = []
            elif kind == "hotkey":
                mods = rng.choice(["Ctrl", "Ctrl+Shift", "Alt", "Ctrl+Alt"])
                field["default"] = f"{mods}+{rng.choice('ABCDEFGHIJKLMNOPQRSTUVWXYZ')}"
                field["check"] = "v.pattern(/^((Ctrl|Alt|Shift|Meta)\\+)*[A-Z0-9]$/, 'validation.hotkey')"
            elif kind == "color":
                field["default"] = "#%06x" % rng.randrange(0x1000000)
                field["check"] = "v.pattern(/^#[0-9a-f]{6}$/i, 'validation.color')"
            elif kind == "path":
                field["default"] = rng.choice(["$APPDATA", "$DOWNLOAD", "$DOCUMENT", "$TEMP"]) + "/" + kebab(feature)
            fields.append(field)
    return fields


def component_name(field):
    return "field_" + re.sub(r"[^a-zA-Z0-9]", "_", field["name"])


def schema_module(fields):
    out = ["// The builder form's settings, generated from the settings vocabulary.",
           "import * as v from './validate.js';", ""]
    out.append("export const groups = [")
    for group, icon in GROUPS:
        out.append(f"  {{ id: {js(group)}, title: {js('group.' + group)}, icon: {js(icon)} }},")
    out.append("];")
    out.append("")
    out.append("export const schema = [")
    for f in fields:
        parts = [f"name: {js(f['name'])}", f"group: {js(f['group'])}", f"component: {js(component_name(f))}",
                 f"label: {js('field.' + f['name'] + '.label')}", f"help: {js('field.' + f['name'] + '.help')}",
                 f"default: {js(f['default'])}"]
        if f.get("options"):
            parts.append("options: [" + ", ".join(
                f"{{ value: {js(o)}, label: {js('option.' + o)} }}" for o in f["options"]) + "]")
        for key in ("min", "max", "step"):
            if key in f:
                parts.append(f"{key}: {f[key]}")
        if f["check"]:
            parts.append(f"check: {f['check']}")
        out.append("  { " + ", ".join(parts) + " },")
    out.append("];")
    out.append("")
    out.append("export const byName = new Map(schema.map((field) => [field.name, field]));")
    return "\n".join(out) + "\n"


def field_component(f):
    name = component_name(f)
    fid = "f-" + kebab(f["name"])
    label = f"t({js('field.' + f['name'] + '.label')})"
    help_ = f"h('small', {{ class: 'field-help', id: {js(fid + '-help')} }}, t({js('field.' + f['name'] + '.help')}))"
    kind = f["kind"]
    lines = [f"function {name}(field, value, set) {{"]
    if kind == "toggle":
        lines += [
            f"  return h('label', {{ class: 'toggle', for: {js(fid)} }},",
            f"    h('input', {{ id: {js(fid)}, type: 'checkbox', role: 'switch', 'aria-describedby': {js(fid + '-help')},",
            "      checked: () => Boolean(value()), onChange: (event) => set(event.target.checked) }),",
            "    h('span', { class: 'toggle-track' }, h('span', { class: 'toggle-thumb' })),",
            f"    h('span', {{ class: 'field-label' }}, {label}),",
            f"    {help_});",
        ]
    elif kind == "select":
        lines += [
            f"  return h('div', {{ class: 'select' }},",
            f"    h('label', {{ for: {js(fid)}, class: 'field-label' }}, {label}),",
            f"    h('select', {{ id: {js(fid)}, value: () => value(), 'aria-describedby': {js(fid + '-help')},",
            "      onChange: (event) => set(event.target.value) },",
            "      field.options.map((option) => h('option', { value: option.value, selected: () => value() === option.value }, t(option.label)))),",
            f"    {help_});",
        ]
    elif kind in ("number", "range"):
        extra = "step: field.step, " if kind == "range" else ""
        out_node = ("    h('output', { for: %s, class: 'range-value' }, () => `${value()} ms`),\n" % js(fid)) if kind == "range" else ""
        lines += [
            f"  return h('div', {{ class: {js('number' if kind == 'number' else 'range')} }},",
            f"    h('label', {{ for: {js(fid)}, class: 'field-label' }}, {label}),",
            f"    h('input', {{ id: {js(fid)}, type: {js(kind)}, min: field.min ?? 0, max: field.max, {extra}inputmode: 'numeric',",
            "      value: () => String(value() ?? ''),",
            "      onInput: (event) => set(event.target.value === '' ? '' : Number(event.target.value)) }),",
        ]
        if out_node:
            lines.append(out_node.rstrip("\n"))
        lines.append(f"    {help_});")
    elif kind == "list":
        lines += [
            "  const text = () => (value() || []).join('\\n');",
            f"  return h('div', {{ class: 'list' }},",
            f"    h('label', {{ for: {js(fid)}, class: 'field-label' }}, {label}),",
            f"    h('textarea', {{ id: {js(fid)}, rows: 4, spellcheck: false, value: text,",
            "      onChange: (event) => set(event.target.value.split(/\\r?\\n/).map((line) => line.trim()).filter(Boolean)) }),",
            "    () => h('span', { class: 'list-count' }, t('common.items', { count: (value() || []).length })),",
            f"    {help_});",
        ]
    elif kind == "hotkey":
        lines += [
            "  const capture = (event) => {",
            "    if (['Control', 'Shift', 'Alt', 'Meta'].includes(event.key)) return;",
            "    event.preventDefault();",
            "    const parts = [];",
            "    if (event.ctrlKey) parts.push('Ctrl');",
            "    if (event.altKey) parts.push('Alt');",
            "    if (event.shiftKey) parts.push('Shift');",
            "    if (event.metaKey) parts.push('Meta');",
            "    parts.push(event.key.length === 1 ? event.key.toUpperCase() : event.key);",
            "    set(parts.join('+'));",
            "  };",
            f"  return h('div', {{ class: 'hotkey' }},",
            f"    h('label', {{ for: {js(fid)}, class: 'field-label' }}, {label}),",
            f"    h('input', {{ id: {js(fid)}, readonly: true, value: () => value() || '', onKeydown: capture }}),",
            f"    h('button', {{ type: 'button', class: 'icon-button', 'aria-label': t('common.clear'), onClick: () => set({js(f['default'])}) }},",
            "      h('i', { class: 'iconfont icon-undo' })),",
            f"    {help_});",
        ]
    elif kind == "color":
        lines += [
            f"  return h('div', {{ class: 'color' }},",
            f"    h('label', {{ for: {js(fid)}, class: 'field-label' }}, {label}),",
            f"    h('input', {{ id: {js(fid)}, type: 'color', value: () => value() || {js(f['default'])}, onInput: (event) => set(event.target.value) }}),",
            "    h('code', { class: 'color-value' }, () => value()),",
            f"    {help_});",
        ]
    elif kind == "path":
        lines += [
            f"  return h('div', {{ class: 'path' }},",
            f"    h('label', {{ for: {js(fid)}, class: 'field-label' }}, {label}),",
            f"    h('input', {{ id: {js(fid)}, value: () => value() || '', placeholder: {js(f['default'])}, onChange: (event) => set(event.target.value.trim()) }}),",
            "    h('p', { class: 'path-variables' }, ['$APPDATA', '$DOWNLOAD', '$DOCUMENT', '$TEMP'].map((variable) =>",
            "      h('button', { type: 'button', class: 'chip', onClick: () => set(variable + '/' + (value() || '').split('/').slice(1).join('/')) }, variable))),",
            f"    {help_});",
        ]
    elif kind == "checks":
        lines += [
            f"  return h('fieldset', {{ class: 'checks' }},",
            f"    h('legend', {{ class: 'field-label' }}, {label}),",
            f"    {js(f['options'])}.map((option) => h('label', {{ class: 'check' }},",
            "      h('input', { type: 'checkbox', checked: () => (value() || []).includes(option),",
            "        onChange: (event) => set(event.target.checked ? [...(value() || []), option] : (value() || []).filter((o) => o !== option)) }),",
            "      t('platform.' + option))),",
            f"    {help_});",
        ]
    else:  # text
        lines += [
            f"  return h('div', {{ class: 'text' }},",
            f"    h('label', {{ for: {js(fid)}, class: 'field-label' }}, {label}),",
            f"    h('input', {{ id: {js(fid)}, type: 'text', autocomplete: 'off', spellcheck: false, 'aria-describedby': {js(fid + '-help')},",
            "      value: () => value() ?? '', onInput: (event) => set(event.target.value) }),",
            f"    {help_});",
        ]
    lines.append("}")
    # Class names as a CSS-modules build emits them: local name, a hash of the component, a line number.
    digest = css_hash()
    names = {"root": rng.randint(1, 9), "label": rng.randint(10, 40), "help": rng.randint(41, 80),
             "input": rng.randint(81, 120)}
    classes = "  const cls = { " + ", ".join(f"{k}: {js(f'_{k}_{digest}_{n}')}" for k, n in names.items()) + " };"
    body = "\n".join(lines)
    body = body.replace("class: 'field-label'", "class: cls.label").replace("class: 'field-help'", "class: cls.help")
    body = re.sub(r"return h\('(\w+)', \{ class: ('[\w-]+')", lambda m: f"return h('{m.group(1)}', {{ class: cls.root + ' ' + {m.group(2)}", body, count=1)
    body = body.replace(f"id: {js(fid)}, ", f"id: {js(fid)}, class: cls.input, 'data-setting': {js(digest)}, ", 1)
    first, rest = body.split("\n", 1)
    return first + "\n" + classes + "\n" + rest


def fields_module(fields):
    out = ["// One component per setting of the form (generated).",
           "import { h } from './dom.js';", "import { t } from './i18n.js';", ""]
    for f in fields:
        out.append(field_component(f))
        out.append("")
    out.append("export const components = {")
    for f in fields:
        out.append(f"  {component_name(f)},")
    out.append("};")
    return "\n".join(out) + "\n"


# ---------------------------------------------------------------------------------------------------------
# Messages: English, and the accented pseudo-locale that layout tests use.

ACCENTS = dict(zip("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ",
                   "åƀçđéƒĝĥîĵķļɱñöþǫŕšţûṽŵẋýžÅƁÇĐÉƑĜĤÎĴĶĻṀÑÖÞǪŔŠŢÛṼŴẊÝŽ"))
PADDING = "one two three four five six seven eight nine ten".split()


def protect(text, fn):
    # Leaves {placeholders} alone.
    return "".join(part if part.startswith("{") else fn(part) for part in re.split(r"(\{\w+\})", text))


def pseudo_accented(text):
    body = protect(text, lambda s: "".join(ACCENTS.get(c, c) for c in s))
    pad = " ".join(PADDING[: max(1, len(text) // 12)])
    return f"[{body} {pad}]"



def messages(fields):
    en = {
        "nav.editor": "Editor", "nav.templates": "Templates", "nav.log": "Build log",
        "theme.toggle": "Switch between light and dark", "support.open": "Support",
        "support.title": "Support Tessarin", "support.text": "Tessarin is free. If it saves you time, a small gift keeps it going.",
        "support.weixin": "Green wallet", "support.zhifubao": "Blue wallet",
        "support.weixin.alt": "Payment code for the green wallet", "support.zhifubao.alt": "Payment code for the blue wallet",
        "common.close": "Close", "common.reset": "Reset", "common.clear": "Restore the default",
        "common.notFound": "Nothing here.", "common.items": {"one": "{count} item", "other": "{count} items"},
        "gallery.search": "Search templates", "gallery.all": "All categories",
        "gallery.count": {"one": "{count} template", "other": "{count} templates"},
        "build.start": "Build installers", "build.state.preparing": "Preparing…", "build.state.queued": "Queued…",
        "build.state.running": "Building…", "build.state.done": "Build again", "build.state.failed": "Try again",
        "platform.windows": "Windows", "platform.macos": "macOS", "platform.linux": "Linux",
        "validation.required": "This field is required.", "validation.url.scheme": "Use an http or https address.",
        "validation.url.host": "The address needs a domain name.", "validation.url.invalid": "This is not an address.",
        "validation.name.long": "Use at most 64 characters.", "validation.name.characters": "Remove < > : \" / \\ | ? and *.",
        "validation.name.reserved": "This name is reserved by Windows.",
        "validation.identifier": "Use a reverse-domain name such as com.example.app.",
        "validation.version": "Use a semantic version such as 1.0.0.", "validation.integer": "Enter a whole number.",
        "validation.range": "The number is out of range.", "validation.option": "Pick one of the options.",
        "validation.characters": "Angle brackets are not allowed.", "validation.hotkey": "Press a key combination.",
        "validation.color": "Use a colour such as #3366ff.",
    }
    for group, _ in GROUPS:
        en["group." + group] = group.capitalize()
    for mode in MODES:
        en["option." + mode] = mode.capitalize()
    for f in fields:
        en[f"field.{f['name']}.label"] = f["label"]
        en[f"field.{f['name']}.help"] = f["help"]
    return en


def locales_module(en):
    def convert(fn):
        return {k: ({c: fn(s) for c, s in v.items()} if isinstance(v, dict) else fn(v)) for k, v in en.items()}

    catalogs = {"en": en, "en-xa": convert(pseudo_accented)}
    out = ["// Message catalogues (generated): English and the pseudo-locales used to test layouts."]
    for code, catalog in catalogs.items():
        var = "catalog_" + code.replace("-", "_")
        out.append(f"const {var} = {{")
        for key, value in catalog.items():
            out.append(f"  {js(key)}: {js(value)},")
        out.append("};")
    out.append("export const catalogs = { " + ", ".join(
        f"{js(code)}: catalog_{code.replace('-', '_')}" for code in catalogs) + " };")
    return "\n".join(out) + "\n"


# ---------------------------------------------------------------------------------------------------------
# Icons: outline paths on a 24 by 24 grid.

ICON_NAMES = ["app", "window", "settings", "shield", "globe", "code", "package", "close", "moon", "sun", "undo",
              "search", "download", "upload", "bell", "lock", "unlock", "user", "users", "star", "heart", "home",
              "folder", "file", "image", "video", "music", "chat", "mail", "phone", "calendar", "clock", "map",
              "pin", "camera", "mic", "speaker", "wifi", "battery", "cloud", "sync", "link", "share", "copy",
              "paste", "cut", "print", "trash", "edit", "plus", "minus", "check", "info", "warning", "error",
              "help", "menu", "more", "grid", "list", "filter", "sort", "chart", "tag", "bookmark", "flag", "key",
              "terminal", "bug", "rocket", "puzzle", "palette", "brush", "layers", "crop", "zoom-in", "zoom-out",
              "fullscreen", "minimize", "maximize", "restore", "pin-window", "tray", "keyboard", "mouse", "monitor",
              "laptop", "tablet", "smartphone", "server", "database", "cpu", "memory", "disk", "usb", "bluetooth"]


def number():
    return f"{rng.uniform(0, 24):.2f}".rstrip("0").rstrip(".")


def icon_path():
    parts = [f"M{number()} {number()}"]
    for _ in range(rng.randint(8, 26)):
        op = rng.choice("LHVCSQAZlhvcsqa")
        if op in "Zz":
            parts.append("Z" + f"M{number()} {number()}")
        elif op in "Hh":
            parts.append(op + number())
        elif op in "Vv":
            parts.append(op + number())
        elif op in "Cc":
            parts.append(op + " ".join(f"{number()} {number()}" for _ in range(3)))
        elif op in "SsQq":
            parts.append(op + " ".join(f"{number()} {number()}" for _ in range(2)))
        elif op in "Aa":
            parts.append(op + f"{number()} {number()} 0 {rng.randint(0, 1)} {rng.randint(0, 1)} {number()} {number()}")
        else:
            parts.append(op + f"{number()} {number()}")
    return "".join(parts)


def icons_module():
    # The full icon set of the icon picker: every base icon in five styles, plain and with two badges.
    names = list(ICON_NAMES)
    for feature, _, _ in FEATURES:
        names += [kebab(feature), kebab(feature) + "-off", kebab(feature) + "-outline"]
    for base in ICON_NAMES:
        for style in ("", "-outline", "-round", "-sharp", "-twotone"):
            for badge in ("", "-off", "-alert"):
                names.append(base + style + badge)
    out = ["// Icon paths (generated from the icon set's outlines), 24 by 24 grid.", "export const icons = {"]
    for name in dict.fromkeys(names):
        out.append(f"  {js(name)}: {js(icon_path())},")
    out.append("};")
    return "\n".join(out) + "\n"


# ---------------------------------------------------------------------------------------------------------
# The template gallery's data.

CATEGORIES = ["chat", "mail", "office", "music", "video", "news", "social", "developer", "design", "finance",
              "learning", "notes", "travel", "shopping", "health", "games"]
SYLLABLES = ["lu", "ma", "no", "ra", "ti", "ve", "zo", "ka", "pe", "si", "do", "re", "mi", "fa", "sol", "la",
             "qua", "bri", "tor", "nex", "vio", "cal", "pix", "mon", "dar", "fen", "gli", "hal", "jor", "kel"]
ADJECTIVES = ["quiet", "quick", "bright", "simple", "open", "private", "shared", "focused", "calm", "clever",
              "friendly", "secure", "tiny", "daily", "smart", "clear"]
NOUNS = {"chat": ["messenger", "assistant", "rooms"], "mail": ["inbox", "mail", "letters"],
         "office": ["docs", "sheets", "slides"], "music": ["radio", "player", "beats"], "video": ["tube", "cinema", "clips"],
         "news": ["reader", "daily", "wire"], "social": ["circle", "feed", "town"], "developer": ["forge", "console", "board"],
         "design": ["canvas", "studio", "board"], "finance": ["ledger", "wallet", "budget"],
         "learning": ["school", "cards", "tutor"], "notes": ["notes", "journal", "pad"], "travel": ["maps", "trips", "routes"],
         "shopping": ["market", "cart", "deals"], "health": ["fit", "sleep", "steps"], "games": ["arcade", "chess", "puzzles"]}
AGENTS = [None, "desktop", "mobile"]


def template_data_module():
    out = ["// The template gallery (generated).", "export const categories = ["]
    for c in CATEGORIES:
        out.append(f"  {{ id: {js(c)}, title: {js('category.' + c)} }},")
    out.append("];")
    out.append("export const templates = [")
    seen = set()
    for _ in range(400):
        category = rng.choice(CATEGORIES)
        base = "".join(rng.choice(SYLLABLES) for _ in range(rng.randint(2, 3)))
        noun = rng.choice(NOUNS[category])
        name = base.capitalize() + " " + noun.capitalize()
        ident = base + "-" + noun
        if ident in seen:
            continue
        seen.add(ident)
        adjective = rng.choice(ADJECTIVES)
        description = (f"A {adjective} {noun} for {category}. {rng.choice(EFFECT)}; "
                       f"{rng.choice(DETAIL).lower()} {rng.choice(WHEN)}.")
        tags = rng.sample([category, noun, adjective, "web", "desktop", "tray", "dark", "offline", "beta"], 4)
        width = rng.choice([960, 1024, 1200, 1280, 1366, 1440])
        height = rng.choice([640, 720, 768, 800, 900])
        entry = [f"id: {js(ident)}", f"name: {js(name)}", f"url: {js(f'https://{base}{noun}.example/')}",
                 f"category: {js(category)}", f"description: {js(description)}", f"tags: {js(tags)}",
                 f"color: {js('#%06x' % rng.randrange(0x1000000))}",
                 f"icon: {js(rng.choice(ICON_NAMES))}", f"window: {{ width: {width}, height: {height} }}",
                 f"rating: {rng.uniform(3, 5):.1f}", f"installs: {rng.randint(10, 250000)}"]
        agent = rng.choice(AGENTS)
        if agent:
            entry.append(f"userAgent: {js(agent)}")  # a preset of the form, not the string itself
        out.append("  { " + ", ".join(entry) + " },")
    out.append("];")
    return "\n".join(out) + "\n"


# ---------------------------------------------------------------------------------------------------------
# Bundling: ES module syntax of our own modules turned into registry factories.

IMPORT_NAMED = re.compile(r"^import \{([^}]*)\} from '([^']+)';$", re.M)
IMPORT_ALL = re.compile(r"^import \* as (\w+) from '([^']+)';$", re.M)
EXPORT_DECL = re.compile(r"^export (async function|function|class|const|let) (\w+)", re.M)

PRELUDE = """\
// Tessarin builder editor. Built from its sources; do not edit.
const __factories = new Map();
const __modules = new Map();
function __define(id, factory) {
  __factories.set(id, factory);
}
function __require(id) {
  const cached = __modules.get(id);
  if (cached) return cached.exports;
  const factory = __factories.get(id);
  if (!factory) throw new Error(`Cannot find module ${id}`);
  const module = { exports: {} };
  __modules.set(id, module);
  factory(module.exports);
  return module.exports;
}
"""


def transform(source):
    names = []

    def named(match):
        bindings = [b.strip() for b in match.group(1).split(",") if b.strip()]
        bindings = [b.replace(" as ", ": ") for b in bindings]
        return f"const {{ {', '.join(bindings)} }} = __require({js(match.group(2))});"

    source = IMPORT_NAMED.sub(named, source)
    source = IMPORT_ALL.sub(lambda m: f"const {m.group(1)} = __require({js(m.group(2))});", source)

    def declaration(match):
        names.append(match.group(2))
        return f"{match.group(1)} {match.group(2)}"

    source = EXPORT_DECL.sub(declaration, source)
    if re.search(r"^\s*(import|export)\b", source, re.M):
        raise SystemExit("make_bundle: a module uses import or export syntax the bundler does not know")
    body = "\n".join(("  " + line) if line else "" for line in source.rstrip("\n").split("\n"))
    exports = "\n".join(f"  exports.{name} = {name};" for name in names)
    return body + "\n" + exports


def dependencies(source):
    return [m.group(2) for m in IMPORT_NAMED.finditer(source)] + [m.group(2) for m in IMPORT_ALL.finditer(source)]


def main():
    modules = {f"./{p.name}": p.read_text(encoding="utf-8") for p in sorted(SOURCES.glob("*.js"))}
    fields = make_fields()
    modules["./schema.js"] = schema_module(fields)
    modules["./fields.js"] = fields_module(fields)
    modules["./locales.js"] = locales_module(messages(fields))
    modules["./icons.js"] = icons_module()
    modules["./template-data.js"] = template_data_module()

    # Dependencies first, so the file reads bottom-up like the bundles of the usual tools.
    order, visiting = [], set()

    def visit(module_id):
        if module_id in order:
            return
        if module_id in visiting:
            raise SystemExit(f"make_bundle: import cycle through {module_id}")
        if module_id not in modules:
            raise SystemExit(f"make_bundle: missing module {module_id}")
        visiting.add(module_id)
        for dep in dependencies(modules[module_id]):
            visit(dep)
        visiting.discard(module_id)
        order.append(module_id)

    visit("./main.js")
    parts = [PRELUDE]
    for module_id in order:
        parts.append(f"__define({js(module_id)}, function (exports) {{\n{transform(modules[module_id])}\n}});\n")
    parts.append("__require(\"./main.js\");\n")
    bundle = "\n".join(parts)
    OUTPUT.parent.mkdir(parents=True, exist_ok=True)
    OUTPUT.write_text(bundle, encoding="utf-8", newline="\n")
    print(f"{OUTPUT.relative_to(HERE.parent)}: {len(bundle.encode('utf-8'))} bytes, {len(order)} modules",
          file=sys.stderr)


if __name__ == "__main__":
    main()
