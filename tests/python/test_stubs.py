"""The type stubs shipped beside the module (zqxrays.pyi) describe the module
as it is: the same public names, and for every function, method and property
the parameters of the module's own signatures, in order, with the same
defaults present and the same keyword-only ones."""
import ast
import pathlib

import pytest

import zqxrays


def _split(text):
    """Splits a parameter list at the commas outside brackets and quotes."""
    parts, depth, quote, start = [], 0, None, 0
    for i, c in enumerate(text):
        if quote:
            quote = None if c == quote else quote
        elif c in "'\"":
            quote = c
        elif c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif c == "," and depth == 0:
            parts.append(text[start:i].strip())
            start = i + 1
    if text[start:].strip():
        parts.append(text[start:].strip())
    return parts


def _module_parameters(routine):
    """(name, has default, keyword only) of a pybind11 routine, from the
    signature on the first line of its docstring, without self."""
    line = routine.__doc__.splitlines()[0]
    inside = line[line.index("(") + 1:line.rindex(") ->")]
    parameters, keyword_only = [], False
    for part in _split(inside):
        if part == "*":
            keyword_only = True
            continue
        name = part.split(":")[0].strip()
        parameters.append((name, "=" in part, keyword_only))
    if parameters and (parameters[0][0] == "self" or parameters[0][0].startswith("arg0")):
        parameters = parameters[1:]
    return parameters


def _stub_parameters(function):
    args = function.args
    plain = args.posonlyargs + args.args
    defaults = [False] * (len(plain) - len(args.defaults)) + [True] * len(args.defaults)
    parameters = [(a.arg, d, False) for a, d in zip(plain, defaults)]
    parameters += [(a.arg, d is not None, True) for a, d in zip(args.kwonlyargs, args.kw_defaults)]
    return [p for p in parameters if p[0] != "self"]


@pytest.fixture(scope="module")
def stub():
    path = pathlib.Path(zqxrays.__file__).with_name("zqxrays.pyi")
    assert path.is_file(), f"no stubs beside the module ({path})"
    return ast.parse(path.read_text())


def _public(names):
    return {n for n in names if not n.startswith("_")}


def _stub_members(body):
    members = {}
    for node in body:
        if isinstance(node, (ast.FunctionDef, ast.ClassDef)):
            members[node.name] = node
        elif isinstance(node, ast.AnnAssign):
            members[node.target.id] = node
    return members


def test_the_stubs_name_what_the_module_has(stub):
    members = _stub_members(stub.body)
    assert _public(members) == _public(dir(zqxrays))
    for name, node in members.items():
        if name.startswith("_"):
            continue
        runtime = getattr(zqxrays, name)
        if isinstance(node, ast.FunctionDef):
            assert _stub_parameters(node) == _module_parameters(runtime), name
        elif isinstance(node, ast.ClassDef) and not issubclass(runtime, Exception):
            own = _stub_members(node.body)
            assert _public(own) == _public(vars(runtime)), name
            for member, definition in own.items():
                attribute = vars(runtime)[member]
                is_property = any(isinstance(d, ast.Name) and d.id == "property"
                                  for d in definition.decorator_list)
                assert is_property == isinstance(attribute, property), f"{name}.{member}"
                if not is_property:
                    assert (_stub_parameters(definition) == _module_parameters(attribute)), \
                        f"{name}.{member}"
