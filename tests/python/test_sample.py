"""The bundled sample configuration: every stanza of the four kept kinds parses, the whole
configuration survives each text format, and the demo built on it runs."""
import subprocess
import sys
from pathlib import Path

import pytest

import corvane

ROOT = Path(__file__).resolve().parents[2]
SAMPLE = ROOT / "examples" / "sample.conf"
TEXT = SAMPLE.read_text(encoding="utf-8")

# Stanza keyword -> the LTM list its stanzas land in.
KEPT_KINDS = {
    "auth partition ": "partitions",
    "ltm virtual ": "virtual_servers",
    "ltm pool ": "pools",
    "ltm snatpool ": "snat_pools",
}


@pytest.fixture(scope="module")
def ltm():
    return corvane.LTM(TEXT)


@pytest.mark.parametrize("keyword, attribute", KEPT_KINDS.items())
def test_every_stanza_of_a_kept_kind_is_kept(ltm, keyword, attribute):
    # A stanza the grammar rejects would be skipped silently; the header count shows it.
    headers = [line for line in TEXT.splitlines() if line.startswith(keyword)]
    assert headers, f"the sample has no {keyword.strip()!r} stanza"
    assert len(getattr(ltm, attribute)) == len(headers)


def test_the_sample_holds_the_forms_the_demo_and_docs_rely_on(ltm):
    virtuals = {str(v.name): v for v in ltm.virtual_servers}
    assert {v.snat.type_ for v in virtuals.values()} >= {"automap", "snat"}
    assert any(p.context is None for v in virtuals.values() for p in v.profiles)
    assert any(p.context is not None for v in virtuals.values() for p in v.profiles)
    checkout = virtuals["/Storefront/checkout"]
    assert [name for name, _ in checkout.policies] == ["/Storefront/checkout_paths", "/Common/bot_filter"]
    assert checkout.security_log_profiles == ["/Common/log all requests"]
    members = [m for p in ltm.pools for m in p.members]
    assert any(m.fqdn.autopopulate == "enabled" for m in members)
    # A member from a stanza holds its bare address, which get_dest_ip reads; a DNS name gives "".
    for member in members:
        expected = member.destination if member.fqdn.name == "none" else ""
        assert member.get_dest_ip() == expected, member.destination


def test_properties_after_nested_blocks_are_kept(ltm):
    # Persistence and metadata blocks that hold blocks of their own precede these properties.
    virtuals = {str(v.name): v for v in ltm.virtual_servers}
    assert [(str(virtuals[name].pool), virtuals[name].vlans) for name in
            ("/Storefront/www_https", "/Storefront/search_api", "/Storefront/checkout")] == [
        ("/Storefront/web_pool", ["/Common/outside"]),
        ("/Storefront/search_pool", ["/Common/inside"]),
        ("/Storefront/checkout_pool", ["/Common/outside"]),
    ]
    members = {str(m.name): m for p in ltm.pools for m in p.members}
    assert (members["10.10.1.11"].get_dest_ip(), members["10.10.1.11"].state) == ("10.10.1.11", "up")
    assert (members["checkout-dr.corvane.test"].fqdn.name,
            members["checkout-dr.corvane.test"].priority_group) == ("checkout-dr.corvane.test", 1)
    assert members["psp-b.corvane.test"].state == "fqdn-up"
    assert "10.10.1.13" in members


@pytest.mark.parametrize("fmt", ["json", "yaml", "toml"])
def test_the_whole_sample_reads_back_equal(ltm, fmt):
    text = getattr(ltm, "to_" + fmt)()
    assert getattr(corvane.LTM, "from_" + fmt)(text).to_json() == ltm.to_json()


def test_the_demo_runs_on_the_sample(ltm, tmp_path):
    yaml_file = tmp_path / "out" / "sample.yaml"
    result = subprocess.run([sys.executable, str(ROOT / "examples" / "demo.py"), str(yaml_file)],
                            capture_output=True, text=True, timeout=120)
    assert result.returncode == 0, result.stderr
    assert result.stdout.startswith(f"sample.conf: {ltm}\n")
    # The whole YAML goes to the file the last line names; the screen shows an excerpt.
    whole = ltm.to_yaml()
    assert yaml_file.read_text(encoding="utf-8") == whole
    assert result.stdout.endswith(f"The whole configuration as YAML ({whole.count(chr(10))} lines): {yaml_file}\n")
    assert len(result.stdout.splitlines()) < 40
