"""Times the record classes against the standard json module, in one run.

    python bench/records.py [MEGABYTES]

Generates a configuration of about MEGABYTES (default 50) with many stanzas of kinds that are
skipped, then reports LTM(text) beside json.loads of its own JSON, to_json beside
json.dumps(to_dict()), reading the four list attributes, the peak memory of LTM(text) (measured in
a fresh process) and every writer and reader on a SnatPool of 100,000 members.
"""
import json
import subprocess
import sys
import time

import corvane


def best_of(runs, function):
    best, result = float("inf"), None
    for _ in range(runs):
        start = time.perf_counter()
        result = function()
        best = min(best, time.perf_counter() - start)
    return best, result


def configuration(megabytes):
    parts = [f"auth partition T{i} {{\n    default-route-domain {i}\n    description \"tenant {i}\"\n}}\n"
             for i in range(20)]
    size, i = 0, 0
    while size < megabytes * 1_000_000:
        t = f"T{i % 20}"
        a, b = (i >> 8) & 255, i & 255
        block = (
            f"ltm virtual /{t}/vs_{i} {{\n"
            f"    creation-time 2024-01-02:03:04:05\n"
            f"    description \"virtual server {i}\"\n"
            f"    destination /{t}/10.{a}.{b}.1:443\n"
            f"    ip-protocol tcp\n"
            f"    last-modified-time 2024-02-03:04:05:06\n"
            f"    mask 255.255.255.255\n"
            f"    partition {t}\n"
            f"    pool /{t}/pool_{i}\n"
            f"    profiles {{\n        /Common/http {{ }}\n        /Common/clientssl {{\n"
            f"            context clientside\n        }}\n        /Common/tcp {{ }}\n    }}\n"
            f"    rules {{\n        /Common/redirect_{i % 7}\n    }}\n"
            f"    source 0.0.0.0/0\n"
            f"    source-address-translation {{\n        pool /{t}/snat_{i}\n        type snat\n    }}\n"
            f"    translate-address enabled\n    translate-port enabled\n"
            f"    vlans {{\n        /Common/external\n    }}\n    vlans-enabled\n"
            f"}}\n"
            f"ltm pool /{t}/pool_{i} {{\n    load-balancing-mode least-connections-member\n    members {{\n"
            + "".join(
                f"        /{t}/10.{a}.{b}.{m}:443 {{\n            address 10.{a}.{b}.{m}\n"
                f"            session monitor-enabled\n            state up\n        }}\n"
                for m in range(10, 14)
            )
            + f"    }}\n    monitor /Common/https\n}}\n"
            f"ltm snatpool /{t}/snat_{i} {{\n    members {{\n        /{t}/10.{a}.{b}.250\n    }}\n}}\n"
            # Kinds that are skipped.
            + "".join(
                f"ltm node /{t}/10.{a}.{b}.{m} {{\n    address 10.{a}.{b}.{m}\n    monitor /Common/icmp\n"
                f"    session monitor-enabled\n    state up\n}}\n"
                for m in range(10, 14)
            )
            + f"ltm monitor https /{t}/mon_{i} {{\n    defaults-from /Common/https\n    interval 5\n"
            f"    send \"GET /health HTTP/1.1\\r\\nHost: site{i}\\r\\n\\r\\n\"\n    recv \"200 OK\"\n    timeout 16\n}}\n"
            f"ltm persistence cookie /{t}/cookie_{i} {{\n    cookie-name SRV{i}\n    expiration 0\n}}\n"
        )
        parts.append(block)
        size += len(block)
        i += 1
    return "".join(parts)


def peak_memory_ratio(text):
    """LTM(text)'s peak memory above the memory in use before it, over the text's size, measured in
    a fresh process whose peak is reset (Linux /proc/self/clear_refs) once the text is loaded."""
    code = """
import sys, corvane
def status(key):
    with open("/proc/self/status") as f:
        return next(int(line.split()[1]) * 1024 for line in f if line.startswith(key))
text = sys.stdin.read()
with open("/proc/self/clear_refs", "w") as f:
    f.write("5")
before = status("VmRSS:")
ltm = corvane.LTM(text)
print((status("VmHWM:") - before) / len(text.encode()))
"""
    out = subprocess.run([sys.executable, "-c", code], input=text, capture_output=True, text=True, check=True)
    return float(out.stdout)


def report(label, seconds, size=None):
    rate = f"{size / 1e6 / seconds:9.1f} MB/s" if size else ""
    print(f"  {label:44} {seconds * 1e3:10.1f} ms {rate}")


def main():
    megabytes = float(sys.argv[1]) if len(sys.argv) > 1 else 50
    text = configuration(megabytes)
    size = len(text.encode())
    print(f"configuration: {size / 1e6:.1f} MB")

    t_ltm, ltm = best_of(3, lambda: corvane.LTM(text))
    print(f"  {str(ltm)}")
    t_to_json, as_json = best_of(3, ltm.to_json)
    t_loads, _ = best_of(3, lambda: json.loads(as_json))
    t_to_dict, as_dict = best_of(3, ltm.to_dict)
    t_dumps, _ = best_of(3, lambda: json.dumps(as_dict))
    t_lists, _ = best_of(3, lambda: (ltm.partitions, ltm.virtual_servers, ltm.pools, ltm.snat_pools))
    report("LTM(text)", t_ltm, size)
    report(f"json.loads(ltm.to_json()) ({len(as_json) / 1e6:.1f} MB)", t_loads, len(as_json))
    report("ltm.to_json()", t_to_json, len(as_json))
    report("json.dumps(ltm.to_dict())", t_dumps, len(as_json))
    report("ltm.to_dict()", t_to_dict)
    report("reading the four list attributes", t_lists)
    for label, function in (("ltm.to_yaml()", ltm.to_yaml), ("ltm.to_toml()", ltm.to_toml)):
        seconds, out = best_of(1, function)
        report(label, seconds, len(out))
    print(f"  LTM(text) peak memory / text size: {peak_memory_ratio(text):.2f}")

    snat = corvane.SnatPool.new_default()
    snat.members = [f"/Common/10.{i >> 16 & 255}.{i >> 8 & 255}.{i & 255}" for i in range(100_000)]
    print("SnatPool of 100,000 members")
    texts = {}
    for name in ("to_json", "to_yaml", "to_toml"):
        seconds, texts[name] = best_of(3, getattr(snat, name))
        report(name, seconds, len(texts[name]))
    t_to_dict, as_dict = best_of(3, snat.to_dict)
    report("to_dict", t_to_dict)
    report("json.dumps(to_dict())", best_of(3, lambda: json.dumps(as_dict))[0], len(texts["to_json"]))
    for name in ("from_json", "from_yaml", "from_toml"):
        source = texts["to_" + name[5:]]
        report(name, best_of(3, lambda: getattr(corvane.SnatPool, name)(source))[0], len(source))
    report("json.loads", best_of(3, lambda: json.loads(texts["to_json"]))[0], len(texts["to_json"]))


if __name__ == "__main__":
    main()
