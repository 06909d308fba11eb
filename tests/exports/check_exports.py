#!/usr/bin/env python3
"""The dynamic symbols of shared libraries against their installed headers.

    check_exports.py INCLUDE_ROOT GROUP [-- GROUP]...

where a GROUP is a shared library of ours, LIBRARY HEADER... [--seam HEADER...],
or a module a program of ours loads, --module MODULE HEADER... (headers named
relative to INCLUDE_ROOT, or absolute).

For each library, two things must hold:

- Every symbol the library exports belongs to a name its headers declare at
  namespace scope: a C call or variable by its own name, a free function, or a
  class with its members, type information and virtual tables. A host's own
  function of the same name as anything else in the library could replace it.
- Everything those headers declare that a host links against carries
  JRX_EXPORT: every class defined, free function declared and extern variable,
  so the API a host compiles against is really there at load.

Besides, whatever one of the libraries takes from another at load must be
exported there.

Headers after --seam are not installed: they hold what our two libraries
reach each other by. Only the names they mark JRX_EXPORT may be exported.

A module exports its entries alone, the names its headers mark JRX_EXPORT:
its program looks those up, and anything else it exported would be bound
first to a definition of the same name in the program or its libraries.

Prints every offender and exits 1; exits 0 when all of it holds.
"""

import re
import subprocess
import sys
from dataclasses import dataclass, field
from pathlib import Path

EXPORT_MACRO = "JRX_EXPORT"

# Symbols the linker itself puts into every shared object.
LINKER_SYMBOLS = {"__bss_start", "_edata", "_end", "_init", "_fini"}

# Demangled forms naming a class as a whole, followed by the class's name.
CLASS_WHOLE_PREFIXES = ("typeinfo for ", "typeinfo name for ", "vtable for ", "VTT for ")
# Demangled forms naming a member, followed by "Class::member".
ASAN_INDICATOR = "__odr_asan."
MEMBER_PREFIXES = ("non-virtual thunk to ", "virtual thunk to ", "covariant return thunk to ", "guard variable for ",
                   ASAN_INDICATOR)


@dataclass
class Declared:
    classes: set = field(default_factory=set)  # qualified names
    functions: set = field(default_factory=set)  # qualified names
    variables: set = field(default_factory=set)  # qualified names
    unmarked: list = field(default_factory=list)  # (header, what, name) lacking the macro

    def add(self, other, marked_only=False):
        unmarked = {name for _, _, name in other.unmarked} if marked_only else set()
        self.classes |= other.classes - unmarked
        self.functions |= other.functions - unmarked
        self.variables |= other.variables - unmarked
        if not marked_only:
            self.unmarked += other.unmarked


def strip_source(text):
    """The header without comments, string and character literals and
    preprocessor lines, so braces and semicolons in them count for nothing."""
    out = []
    i, n = 0, len(text)
    at_line_start = True
    while i < n:
        c = text[i]
        if at_line_start and c == "#":
            # A directive runs to the end of its line, continuations included.
            while i < n and text[i] != "\n":
                if text[i] == "\\" and i + 1 < n and text[i + 1] == "\n":
                    i += 1
                i += 1
            continue
        if text.startswith("//", i):
            while i < n and text[i] != "\n":
                i += 1
            continue
        if text.startswith("/*", i):
            end = text.find("*/", i + 2)
            i = n if end < 0 else end + 2
            out.append(" ")
            continue
        if c in "\"'":
            i += 1
            while i < n and text[i] != c:
                i += 2 if text[i] == "\\" else 1
            i += 1
            out.append('""')
            continue
        if c == "\n":
            at_line_start = True
        elif not c.isspace():
            at_line_start = False
        out.append(c)
        i += 1
    return "".join(out)


NAMESPACE_RE = re.compile(r"^(?:inline\s+)?namespace\s+([\w:]*)$")
CLASS_RE = re.compile(r"^(?:template\s*<.*>\s*)?(class|struct|union)\s+((?:\w+\s+)*?)(\w+)\s*(?:final\s*)?(?::.*)?$", re.S)
FUNCTION_RE = re.compile(r"^(?P<head>.*?)\b(?P<name>~?\w+|operator\s*\S+?)\s*\((?P<rest>.*)$", re.S)
VARIABLE_RE = re.compile(r"^extern\s+(?P<head>.*?)\b(?P<name>\w+)\s*(?:\[.*\])?$", re.S)
NOT_A_DECLARATION = ("typedef", "using", "friend", "static_assert", "template class", "enum")


def declarations(header_path, shown_as):
    """What a header declares at namespace scope, and which of those lack the
    export macro."""
    declared = Declared()
    text = strip_source(Path(header_path).read_text(encoding="utf-8"))
    # Scopes: ("namespace", qualified name) or ("other", None) for the body of
    # a class, enum, function or initializer.
    scopes = [("namespace", "")]
    statement = []

    def qualified(name):
        prefix = scopes[-1][1]
        return f"{prefix}::{name}" if prefix else name

    def at_namespace_scope():
        return scopes[-1][0] == "namespace"

    def take_statement():
        s = " ".join("".join(statement).split())
        statement.clear()
        return s

    parens = 0
    for c in text:
        if c in "()":
            parens += 1 if c == "(" else -1
        if parens > 0 and c in "{};":
            # A default argument's braces, inside a parameter list.
            statement.append(c)
        elif c == "{":
            s = take_statement()
            if not at_namespace_scope():
                scopes.append(("other", None))
                continue
            m = NAMESPACE_RE.match(s)
            if m:
                scopes.append(("namespace", qualified(m.group(1)) if m.group(1) else scopes[-1][1]))
                continue
            m = CLASS_RE.match(s)
            if m and not s.startswith("enum"):
                name = qualified(m.group(3))
                declared.classes.add(name)
                if EXPORT_MACRO not in m.group(2).split():
                    declared.unmarked.append((shown_as, "class", name))
            elif s.startswith("extern") and not s.startswith("extern template"):
                # extern "C" { ... }: its declarations belong to the scope around it.
                scopes.append(scopes[-1])
                continue
            # A class body, or an enum's or inline function's, which binds in
            # the host itself.
            scopes.append(("other", None))
        elif c == "}":
            take_statement()
            scopes.pop()
        elif c == ";":
            s = take_statement()
            if not at_namespace_scope() or not s or s.startswith(NOT_A_DECLARATION):
                continue
            if re.match(r"^(class|struct|union)\s+\w+$", s):  # a declaration ahead
                continue
            m = VARIABLE_RE.match(s)
            if m and "(" not in s:
                name = qualified(m.group("name"))
                declared.variables.add(name)
                if EXPORT_MACRO not in m.group("head").split():
                    declared.unmarked.append((shown_as, "variable", name))
                continue
            m = FUNCTION_RE.match(s)
            if m and "=" not in m.group("head"):
                name = qualified(m.group("name"))
                words = m.group("head").split()
                if {"inline", "constexpr", "static"} & set(words):
                    continue  # defined in the header, or not seen outside it
                declared.functions.add(name)
                if EXPORT_MACRO not in words:
                    declared.unmarked.append((shown_as, "function", name))
                continue
            # Anything else at namespace scope (an inline or constexpr
            # variable) binds in the host itself.
        else:
            statement.append(c)
    return declared


def symbols_of(library, *options):
    """The demangled names nm lists for the library with these options."""
    listed = subprocess.run(["nm", *options, "--format=posix", library], check=True, capture_output=True, text=True)
    # A mangled name holds no blank; demangled ones do, so they are made after.
    # The address sanitizer gives each exported variable an indicator named
    # after it, which belongs to that variable.
    names = [line.split()[0] for line in listed.stdout.splitlines() if line.strip()]
    prefixes = [ASAN_INDICATOR if n.startswith(ASAN_INDICATOR) else "" for n in names]
    mangled = [n[len(p):] for n, p in zip(names, prefixes)]
    demangled = subprocess.run(["c++filt"], input="\n".join(mangled), check=True, capture_output=True, text=True)
    return [p + d for p, d in zip(prefixes, demangled.stdout.splitlines())]


def exported_symbols(library):
    return symbols_of(library, "--dynamic", "--defined-only")


def taken_from_elsewhere(library):
    """What the library needs at load from other objects: its undefined
    dynamic symbols that carry no version (ours; system libraries version
    theirs)."""
    return {s for s in symbols_of(library, "--dynamic", "--undefined-only") if "@" not in s}


def defined_inside(library):
    """Everything the library defines, hidden or not (its full symbol table)."""
    return set(symbols_of(library, "--defined-only"))


def owner_of(symbol):
    """The qualified entity a demangled symbol belongs to: ("class", Name) for
    a class's type information and virtual tables, ("member", A::B::c) for a
    function or variable, and ("plain", name) for a C name."""
    for prefix in CLASS_WHOLE_PREFIXES:
        if symbol.startswith(prefix):
            return "class", symbol[len(prefix):]
    for prefix in MEMBER_PREFIXES:
        if symbol.startswith(prefix):
            symbol = symbol[len(prefix):]
            break
    # Up to the parameter list, the template arguments left out of nesting.
    depth = 0
    for i, c in enumerate(symbol):
        if c == "<":
            depth += 1
        elif c == ">":
            depth -= 1
        elif c == "(" and depth == 0:
            return "member", symbol[:i]
    return "plain", symbol


def belongs(symbol, declared, classes_of_other_libraries):
    kind, name = owner_of(symbol)
    if kind == "class":
        # The type information and virtual table of a class whose members are
        # all inline (an error type) come with every library that uses it.
        return name in declared.classes or name in classes_of_other_libraries
    if name in declared.functions or name in declared.variables:
        return True
    # A member (or a member of a member) of a declared class.
    scope = name
    while "::" in scope:
        scope = scope.rsplit("::", 1)[0]
        if scope in declared.classes:
            return True
    return False


def declared_by(include_root, headers, seam_headers):
    declared = Declared()
    for header in headers:
        declared.add(declarations(Path(include_root) / header, header))
    for header in seam_headers:
        declared.add(declarations(Path(include_root) / header, header), marked_only=True)
    return declared


def check(library, declared, classes_of_other_libraries, reason="which no installed header declares"):
    problems = []
    for header, what, name in declared.unmarked:
        problems.append(f"{header}: {what} {name} is installed but not marked {EXPORT_MACRO}")
    symbols = exported_symbols(library)
    strays = sorted({s for s in symbols
                     if s not in LINKER_SYMBOLS and not belongs(s, declared, classes_of_other_libraries)})
    problems += [f"{Path(library).name} exports {s}, {reason}" for s in strays]
    if not declared.classes and not declared.functions:
        problems.append(f"{Path(library).name}: its headers declare nothing")
    print(f"{Path(library).name}: {len(symbols)} exported symbols; its headers declare "
          f"{len(declared.classes)} classes, {len(declared.functions)} functions and "
          f"{len(declared.variables)} variables")
    return problems


def main(argv):
    if len(argv) < 3 or argv[0] in ("-h", "--help"):
        print(__doc__)
        return 2
    include_root, groups, current = argv[0], [], []
    for word in argv[1:]:
        if word == "--":
            groups.append(current)
            current = []
        else:
            current.append(word)
    groups.append(current)
    problems = []
    libraries = []  # (library, what its headers declare)
    modules = []  # (module, the entries its headers declare)
    for group in filter(None, groups):
        if group[0] == "--module":
            if len(group) < 3:
                problems.append(f"{' '.join(group)}: a module and the headers of its entries expected")
            else:
                modules.append((group[1], declared_by(include_root, [], group[2:])))
            continue
        headers = group[1:group.index("--seam")] if "--seam" in group else group[1:]
        seam_headers = group[group.index("--seam") + 1:] if "--seam" in group else []
        if not headers:
            problems.append(f"{group[0]}: a library and its installed headers expected")
            continue
        libraries.append((group[0], declared_by(include_root, headers, seam_headers)))
    for library, declared in libraries:
        others = set().union(*(d.classes for l, d in libraries if l != library))
        problems += check(library, declared, others)
    for module, entries in modules:
        problems += check(module, entries, set(), "which is none of its entries")
    # What one of our libraries takes from another must be exported there,
    # or the loader cannot bind it.
    for library, _ in libraries:
        needed = taken_from_elsewhere(library)
        for other, _ in libraries:
            if other != library:
                hidden = (needed & defined_inside(other)) - set(exported_symbols(other))
                problems += [f"{Path(library).name} needs {s}, which {Path(other).name} keeps hidden"
                             for s in sorted(hidden)]
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
