"""The type stubs describe the module as built: every property and function, no more."""

import ast
import pathlib

import sorvalen


def stub_tree():
    path = pathlib.Path(sorvalen.__file__).with_name("__init__.pyi")
    return ast.parse(path.read_text())


def names_in(node):
    out = set()
    for item in node.body:
        if isinstance(item, ast.AnnAssign):
            out.add(item.target.id)
        elif isinstance(item, ast.FunctionDef) and not item.name.startswith("__"):
            out.add(item.name)
    return out


def test_stub_lists_every_payment_property():
    classes = {c.name: c for c in stub_tree().body if isinstance(c, ast.ClassDef)}
    built = {name for name, value in vars(sorvalen.Payment).items()
             if isinstance(value, property) or (callable(value) and not name.startswith("_"))}
    assert names_in(classes["Payment"]) == built
    for cls in ("File", "PaymentIterator"):
        built = {name for name, value in vars(getattr(sorvalen, cls)).items()
                 if not name.startswith("_")}
        assert names_in(classes[cls]) == built, cls


def test_stub_lists_every_function():
    tree = stub_tree()
    functions = {f.name for f in tree.body if isinstance(f, ast.FunctionDef)}
    classes = {c.name for c in tree.body if isinstance(c, ast.ClassDef)}
    assert functions | classes == set(sorvalen.__all__)
