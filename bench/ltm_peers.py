"""`LTM(text)` and `to_dict()` against JSON decoders reading the same configuration, on 20 MB of the
generator's default mix, CPU time, best of several calls:

  LTM(text)                    against msgspec.json.decode(ltm.to_json()) into typed structs
                                                                      target: at most 0.6
  LTM(text).to_dict()          against orjson.loads(ltm.to_json())    target: at most 1
  peak memory of LTM(text)     against the size of the text           target: under 1

    python bench/ltm_peers.py [DATA_DIR]

The structs declare every field the JSON can hold, so msgspec builds and checks typed objects as
the LTM does. Memory is resident memory, measured in a child process (_memory.py).
"""
from typing import List, Optional, Tuple

import msgspec
import orjson

import corvane
from _data import data_dir, default_mix_text
from _memory import peak_kib
from _timing import best_seconds

MIN_SECONDS = 1.0


class Partition(msgspec.Struct, forbid_unknown_fields=True):
    name: str
    default_route_domain: int = msgspec.field(name="default-route-domain", default=0)
    description: Optional[str] = None


class Profile(msgspec.Struct, forbid_unknown_fields=True):
    name: str
    context: Optional[str] = None


class Snat(msgspec.Struct, forbid_unknown_fields=True):
    type: str
    pool: Optional[str] = None


class Virtual(msgspec.Struct, forbid_unknown_fields=True, rename="kebab"):
    name: str
    destination: str
    mask: str
    source: str
    translate_address: str = msgspec.field(name="translate_address")
    translate_port: str = msgspec.field(name="translate_port")
    description: Optional[str] = None
    partition: Optional[str] = None
    ip_protocol: Optional[str] = None
    creation_time: Optional[str] = None
    last_modified_time: Optional[str] = None
    profiles: List[Profile] = []
    pool: Optional[str] = None
    source_address_translation: Optional[Snat] = None
    vlans: List[str] = []
    vlans_enabled: bool = msgspec.field(name="vlans_enabled", default=False)
    disabled: bool = False
    rules: List[str] = []
    policies: List[Tuple[str, List[str]]] = []
    fw_enforced_policy: Optional[str] = msgspec.field(name="fw_enforced_policy", default=None)
    security_log_profiles: List[str] = msgspec.field(name="security_log_profiles", default_factory=list)


class Fqdn(msgspec.Struct, forbid_unknown_fields=True):
    autopopulate: str = "disabled"
    name: str = "none"


class Member(msgspec.Struct, forbid_unknown_fields=True, rename="kebab"):
    name: str
    destination: str
    priority_group: int = 0
    session: Optional[str] = None
    state: Optional[str] = None
    fqdn: Optional[Fqdn] = None
    monitor: str = "default"
    ratio: int = 1
    port: Optional[str] = None


class Pool(msgspec.Struct, forbid_unknown_fields=True, rename="kebab"):
    name: str
    members: List[Member] = []
    monitor: Optional[str] = None
    description: Optional[str] = None
    min_active_members: int = 0
    load_balancing_mode: str = "round-robin"
    partition: str = "Common"


class SnatPool(msgspec.Struct, forbid_unknown_fields=True):
    name: str
    members: List[str] = []
    partition: Optional[str] = None


class Configuration(msgspec.Struct, forbid_unknown_fields=True):
    partitions: List[Partition] = []
    virtual_servers: List[Virtual] = []
    pools: List[Pool] = []
    snat_pools: List[SnatPool] = []


def verdict(ratio, target, strict=False):
    met = ratio < target if strict else ratio <= target
    return f"{ratio:.2f}; target {'under' if strict else 'at most'} {target}: {'met' if met else 'not met'}"


def main():
    text = default_mix_text()
    ltm = corvane.LTM(text)
    document = ltm.to_json()
    decoder = msgspec.json.Decoder(Configuration)
    typed = decoder.decode(document)
    counts = [len(typed.partitions), len(typed.virtual_servers), len(typed.pools), len(typed.snat_pools)]
    assert counts == [len(ltm.partitions), len(ltm.virtual_servers), len(ltm.pools), len(ltm.snat_pools)]
    # to_dict gives each policy as a (name, lines) tuple, which JSON writes as a list.
    assert orjson.loads(orjson.dumps(ltm.to_dict())) == orjson.loads(document)
    del ltm, typed

    build = best_seconds(lambda: corvane.LTM(text), MIN_SECONDS)
    typed_decode = best_seconds(lambda: decoder.decode(document), MIN_SECONDS)
    to_dict = best_seconds(lambda: corvane.LTM(text).to_dict(), MIN_SECONDS)
    orjson_loads = best_seconds(lambda: orjson.loads(document), MIN_SECONDS)

    scratch = data_dir() / "ltm-peers-20mb.txt"
    scratch.write_text(text, encoding="utf-8")
    try:
        peak = (peak_kib(scratch, "build")[0] - peak_kib(scratch, "hold")[0]) * 1024
    finally:
        scratch.unlink()

    mb = len(text.encode()) / 1e6
    print(f"{mb:.0f} MB of configuration, {len(document) / 1e6:.0f} MB of JSON; CPU ms, best of several")
    print(f"  LTM(text)                     {build * 1e3:7.1f}  ({mb / build:.0f} MB/s)")
    print(f"  msgspec typed decode of JSON  {typed_decode * 1e3:7.1f}")
    print(f"  LTM(text).to_dict()           {to_dict * 1e3:7.1f}")
    print(f"  orjson.loads of JSON          {orjson_loads * 1e3:7.1f}")
    print(f"LTM(text) / msgspec typed decode: {verdict(build / typed_decode, 0.6)}")
    print(f"LTM(text).to_dict() / orjson.loads: {verdict(to_dict / orjson_loads, 1)}")
    print(f"peak memory of LTM(text) / text size ({peak / 1e6:.1f} MB): {verdict(peak / (mb * 1e6), 1, strict=True)}")


if __name__ == "__main__":
    main()
