#!/usr/bin/env python3
"""The dynamic symbols of shared libraries against their installed headers.

    check_exports.py INCLUDE_ROOT GROUP [-- GROUP]...

where a GROUP is a shared library of ours, LIBRARY HEADER... [--seam HEADER...],
or a module a program of ours loads, --module MODULE HEADER... (headers named
relative to INCLUDE_ROOT, or absolute).

For each library, three things must hold:

- Every symbol the library exports belongs to a name its headers declare at
  namespace scope: a C call or variable by its own name, a free function, or a
  class with its members, type information and virtual tables. A host's own
  function of the same name as anything else in the library could replace it.
- Everything those headers declare that a host links against carries
  JRX_EXPORT: every class defined, free function declared and extern variable,
  so the API a host compiles against is really there at load.
- Nothing private of those classes is exported: no member a class declares
  under private: alone (unless it is defined there, and so binds in the
  host), nothing of a class nested in a private part, nothing of a nested
  class the headers do not define. An exported symbol is part of the ABI
  whatever its access, and a private part is what should change freely.

Besides, whatever one of the libraries takes from another at load must be
exported there.

Headers after --seam are not installed: they hold what our two libraries
reach each other by. Only the names they mark JRX_EXPORT may be exported,
private parts of their classes included: the other library's copies of
their templates call those (task_group.h).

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
class Part:
    """One declaration inside a class body: a member, or a class nested there."""
    header: str
    access: str  # "public", "protected" or "private"
    inline: bool  # defined where it is declared, or marked inline: it binds in the host


@dataclass
class Declared:
    classes: set = field(default_factory=set)  # qualified names
    functions: set = field(default_factory=set)  # qualified names
    variables: set = field(default_factory=set)  # qualified names
    unmarked: list = field(default_factory=list)  # (header, what, name) lacking the macro
    # Inside the classes the headers define, nested ones among them: every
    # class defined, and the declarations of each qualified member or nested
    # class name.
    defined: set = field(default_factory=set)
    parts: dict = field(default_factory=dict)  # qualified name -> [Part]

    def add(self, other, marked_only=False):
        unmarked = {name for _, _, name in other.unmarked} if marked_only else set()
        self.classes |= other.classes - unmarked
        self.functions |= other.functions - unmarked
        self.variables |= other.variables - unmarked
        if not marked_only:
            # A seam header's unmarked names and private parts are between
            # our libraries: neither is the API.
            self.unmarked += other.unmarked
            self.defined |= other.defined
            for name, parts in other.parts.items():
                self.parts.setdefault(name, []).extend(parts)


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
# What may open a statement in a class body without being one: an access
# label (Qt's signals are public, its slots have the access they are given),
# and Qt's macros, of which Q_OBJECT and Q_GADGET end in a private part.
ACCESS_LABEL_RE = re.compile(r"^(?:(public|protected|private)(?:\s+(?:slots|Q_SLOTS))?|(signals|Q_SIGNALS))\s*:(?!:)")
QT_MACRO_RE = re.compile(r"^(Q_[A-Z_]+)\b(?:\s*\((?:[^()]|\([^()]*\))*\))?")
MEMBER_VARIABLE_RE = re.compile(r"(\w+)\s*(?:\[[^\]]*\])?\s*(?:=.*|\{.*\})?$", re.S)
CLASS_RE = re.compile(r"^(?:template\s*<.*>\s*)?(class|struct|union)\s+((?:\w+\s+)*?)(\w+)\s*(?:final\s*)?(?::.*)?$", re.S)
FUNCTION_RE = re.compile(r"^(?P<head>.*?)\b(?P<name>~?\w+|operator\s*\S+?)\s*\((?P<rest>.*)$", re.S)
VARIABLE_RE = re.compile(r"^extern\s+(?P<head>.*?)\b(?P<name>\w+)\s*(?:\[.*\])?$", re.S)
NOT_A_DECLARATION = ("typedef", "using", "friend", "static_assert", "template class", "enum")


@dataclass
class Scope:
    kind: str  # "namespace", "class", or "other" for the body of an enum, function or initializer
    name: str = ""  # a namespace's or class's qualified name
    access: str = "public"  # in a class: of the declarations that follow
    private: bool = False  # a class inside a private part is private as a whole


def class_scope(name, keyword, private):
    return Scope("class", name, "private" if keyword == "class" else "public", private)


def without_labels(statement, scope):
    """The statement without the access labels and Qt macros before it,
    which set the access of the class body it is in."""
    while True:
        m = ACCESS_LABEL_RE.match(statement) or QT_MACRO_RE.match(statement)
        if not m:
            return statement
        if m.re is ACCESS_LABEL_RE:
            scope.access = m.group(1) or "public"
        elif m.group(1) in ("Q_OBJECT", "Q_GADGET"):
            scope.access = "private"
        statement = statement[m.end():].lstrip()


def declarations(header_path, shown_as):
    """What a header declares at namespace scope, which of those lack the
    export macro, and what its classes declare inside them."""
    declared = Declared()
    text = strip_source(Path(header_path).read_text(encoding="utf-8"))
    scopes = [Scope("namespace")]
    statement = []

    def qualified(name):
        prefix = scopes[-1].name
        return f"{prefix}::{name}" if prefix else name

    def at_namespace_scope():
        return scopes[-1].kind == "namespace"

    def at_class_scope():
        return scopes[-1].kind == "class"

    def take_statement():
        s = " ".join("".join(statement).split())
        statement.clear()
        return s

    def add_part(name, inline):
        scope = scopes[-1]
        access = "private" if scope.private else scope.access
        declared.parts.setdefault(qualified(name), []).append(Part(shown_as, access, inline))

    def class_member(s, defined_here):
        """A member declared in a class body, from its statement."""
        if not s or s.startswith(NOT_A_DECLARATION):
            return
        m = re.match(r"^(class|struct|union)\s+(\w+)$", s)  # a nested class declared ahead
        if m:
            add_part(m.group(2), False)
            return
        m = FUNCTION_RE.match(s)
        head = m.group("head") if m else ""
        if m and "=" not in head and head.count("<") == head.count(">"):  # not a type's parameter list
            words = head.split()
            defaulted = re.search(r"=\s*(default|delete)$", s) is not None
            name = "~" + m.group("name") if head.endswith("~") else m.group("name")
            add_part(name, defined_here or defaulted or bool({"inline", "constexpr"} & set(words)))
            return
        m = MEMBER_VARIABLE_RE.search(s)
        if m:
            add_part(m.group(1), bool({"inline", "constexpr"} & set(s.split())))

    parens = 0
    for c in text:
        if c in "()":
            parens += 1 if c == "(" else -1
        if parens > 0 and c in "{};":
            # A default argument's braces, inside a parameter list.
            statement.append(c)
        elif c == "{":
            s = take_statement()
            if at_class_scope():
                s = without_labels(s, scopes[-1])
                m = CLASS_RE.match(s)
                if m and not s.startswith("enum"):
                    add_part(m.group(3), False)
                    name = qualified(m.group(3))
                    declared.defined.add(name)
                    outer = scopes[-1]
                    scopes.append(class_scope(name, m.group(1), outer.private or outer.access == "private"))
                    continue
                class_member(s, True)  # an inline function's body
                scopes.append(Scope("other"))
                continue
            if not at_namespace_scope():
                scopes.append(Scope("other"))
                continue
            m = NAMESPACE_RE.match(s)
            if m:
                scopes.append(Scope("namespace", qualified(m.group(1)) if m.group(1) else scopes[-1].name))
                continue
            m = CLASS_RE.match(s)
            if m and not s.startswith("enum"):
                name = qualified(m.group(3))
                declared.classes.add(name)
                declared.defined.add(name)
                if EXPORT_MACRO not in m.group(2).split():
                    declared.unmarked.append((shown_as, "class", name))
                scopes.append(class_scope(name, m.group(1), False))
                continue
            if s.startswith("extern") and not s.startswith("extern template"):
                # extern "C" { ... }: its declarations belong to the scope around it.
                scopes.append(scopes[-1])
                continue
            # An enum's or inline function's body, which binds in the host itself.
            scopes.append(Scope("other"))
        elif c == "}":
            take_statement()
            scopes.pop()
        elif c == ";":
            s = take_statement()
            if at_class_scope():
                class_member(without_labels(s, scopes[-1]), False)
                continue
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
    parameters = parameter_list(symbol)
    return ("member", symbol[:parameters]) if parameters >= 0 else ("plain", symbol)


def operator_at(name, i):
    """Whether an operator's name starts at name[i]."""
    after = name[i + len("operator"):i + len("operator") + 1]
    return name.startswith("operator", i) and (i == 0 or name[i - 2:i] == "::") and not (after.isalnum() or after == "_")


def parameter_list(symbol):
    """Where a demangled function's parameter list starts, -1 for none: the
    first parenthesis outside template arguments, past an operator's name,
    which may hold brackets of its own (operator<, operator())."""
    depth = 0
    for i, c in enumerate(symbol):
        if depth == 0 and operator_at(symbol, i):
            rest = symbol[i + len("operator"):]
            past = i + len("operator") + (rest.index("()") + 2 if rest.lstrip().startswith("()") else 0)
            return symbol.find("(", past)
        if c == "<":
            depth += 1
        elif c == ">":
            depth -= 1
        elif c == "(" and depth == 0:
            return i
    return -1


def split_member(name):
    """("A::B", "c") for the qualified name A::B::c, template arguments and
    operators' names taken whole; ("", name) for an unqualified one."""
    depth, last = 0, -1
    for i, c in enumerate(name):
        if depth == 0 and operator_at(name, i):
            break
        if c == "<":
            depth += 1
        elif c == ">":
            depth -= 1
        elif depth == 0 and name.startswith("::", i):
            last = i
    return (name[:last], name[last + 2:]) if last >= 0 else ("", name)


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


def private_part(symbol, declared):
    """Why an exported symbol is a private part of the headers' classes, or
    None: a member its class declares in a private part only (unless it is
    inline there, and so binds in the host), anything of a class nested in a
    private part, or of a nested class the headers do not define. What the
    headers do not name at all (moc's members, an implicit destructor) is
    no private part."""
    kind, name = owner_of(symbol)
    scope, member = (name, None) if kind == "class" else split_member(name)
    enclosing = []  # the symbol's class, then each around it
    around = scope
    while around:
        enclosing.append(around)
        around = split_member(around)[0]
    if not any(c in declared.defined for c in enclosing):
        return None  # a free function, or a class of another library
    for c in enclosing:
        for part in declared.parts.get(c, []):
            if part.access == "private":
                return f"part of {c}, which {part.header} declares private"
    if scope not in declared.defined:
        return f"part of {scope}, which no installed header defines"
    if member is None:
        return None
    if not operator_at(member, 0):
        member = member.split("<")[0]  # a member template's arguments
    parts = declared.parts.get(f"{scope}::{member}", [])
    if parts and all(p.access == "private" for p in parts) and not all(p.inline for p in parts):
        return f"which {parts[0].header} declares private"
    return None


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
    private = {s: private_part(s, declared) for s in set(symbols) - set(strays)}
    problems += [f"{Path(library).name} exports {s}, {private[s]}" for s in sorted(private) if private[s]]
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
