#!/usr/bin/env python3
"""Writes a realistic configuration text of a chosen size for the parser benchmarks.

The text mixes the four stanza kinds the parser keeps (partitions, virtual servers, pools, SNAT
pools) with the many other kinds a real configuration holds and the parser skips (monitors,
profiles, nodes, persistence, rules with nested braces, system stanzas with nested blocks, data
groups, comment lines). Skipped text is most of the bytes, as in real files. Kept stanzas also
carry blocks the parser skips: one-level metadata and, for a share of them (--nested-share),
blocks that hold blocks (persistence in virtual servers, metadata entries on pool members and
pools), each followed by properties the parser must still read. With --nested-share 0 the text is
the same as the generator wrote before it had nested blocks, for the same seed.

Every kept stanza is written so that the stanza grammar reads all of it; the counts written to
OUT.counts ("key value" lines) let the benchmark check that the parser found every record.

    gen_config.py --size-mb 10 --seed 1 --out build/bench-data/config-10mb.txt
    gen_config.py --size-mb 10 --seed 1 --nested-share 0 --out build/bench-data/config-10mb-flat.txt
"""
import argparse
import random
import sys

MB = 1_000_000


class Writer:
    """Collects stanzas, their bytes and the counts of records the parser must find."""

    def __init__(self, out):
        self.out = out
        self.size = 0
        self.skipped_bytes = 0
        self.counts = {
            "partitions": 0,
            "virtual_servers": 0,
            "profiles": 0,
            "pools": 0,
            "members": 0,
            "fqdn_members": 0,
            "snat_pools": 0,
            "snat_members": 0,
        }
        self.buffer = []
        self.buffered = 0

    def emit(self, text, kept):
        data = text.encode("utf-8")
        self.size += len(data)
        if not kept:
            self.skipped_bytes += len(data)
        self.buffer.append(data)
        self.buffered += len(data)
        if self.buffered > 4 * MB:
            self.flush()

    def flush(self):
        self.out.write(b"".join(self.buffer))
        self.buffer.clear()
        self.buffered = 0


class Generator:
    def __init__(self, rng, nested_share):
        self.rng = rng
        self.nested_share = nested_share
        self.tenants = ["Common"] + [
            f"{rng.choice(['Retail', 'Payments', 'Intranet', 'Edge', 'Partner', 'Labs'])}_{i}" for i in range(1, 24)
        ]
        self.serial = 0
        self.rule_names = []
        self.pool_names = []
        self.snat_names = []

    # ---- small pieces ---------------------------------------------------------------------

    def next_id(self):
        self.serial += 1
        return self.serial

    def tenant(self):
        return self.rng.choice(self.tenants)

    def ipv4(self, first=10):
        r = self.rng
        return f"{first}.{r.randrange(256)}.{r.randrange(256)}.{r.randrange(1, 255)}"

    def ipv6(self):
        r = self.rng
        return f"2001:db8:{r.randrange(0x10000):x}::{r.randrange(1, 0x10000):x}"

    def stamp(self):
        r = self.rng
        return (f"20{r.randrange(18, 26)}-{r.randrange(1, 13):02d}-{r.randrange(1, 29):02d}:"
                f"{r.randrange(24):02d}:{r.randrange(60):02d}:{r.randrange(60):02d}")

    def words(self, low, high):
        vocabulary = ["front", "door", "checkout", "billing", "legacy", "api", "gateway", "mobile",
                      "partner", "reports", "static", "assets", "login", "search", "catalog", "east",
                      "west", "primary", "standby", "canary", "batch", "export", "internal", "v2"]
        return " ".join(self.rng.choice(vocabulary) for _ in range(self.rng.randint(low, high)))

    def description(self, indent):
        if self.rng.random() < 0.6:
            return f'{indent}description "{self.words(2, 6)}"\n'
        return f"{indent}description {self.words(1, 3).replace(' ', '-')}\n"

    def metadata(self, indent):
        # One level only: the stanza grammar skips a one-word block whose lines hold no braces.
        lines = [f"{indent}metadata {{\n"]
        for _ in range(self.rng.randint(1, 4)):
            key = self.rng.choice(["owner", "ticket", "cost-center", "source-batch", "reviewed-by"])
            lines.append(f"{indent}    {key} {self.words(1, 2).replace(' ', '_')}\n")
        lines.append(f"{indent}}}\n")
        return "".join(lines)

    def nested(self, share):
        # No draw when nested blocks are off, so that the rest of the text keeps its random draws.
        return share > 0 and self.rng.random() < share

    def nested_metadata(self, indent):
        # Entries that are blocks themselves, as management tools write them.
        lines = [f"{indent}metadata {{\n"]
        for key in self.rng.sample(["source", "app-id", "owner", "change"], self.rng.randint(1, 2)):
            lines.append(f"{indent}    {key} {{\n")
            lines.append(f"{indent}        value {self.words(1, 2).replace(' ', '_')}\n")
            if self.rng.random() < 0.5:
                lines.append(f"{indent}        persist true\n")
            lines.append(f"{indent}    }}\n")
        lines.append(f"{indent}}}\n")
        return "".join(lines)

    def persist(self, tenant):
        r = self.rng
        profile = r.choice(["/Common/source_addr", "/Common/cookie", f"/{tenant}/sticky_{r.randrange(9)}"])
        if r.random() < 0.3:
            return f"    persist {{\n        {profile} {{ default yes }}\n    }}\n"
        return f"    persist {{\n        {profile} {{\n            default yes\n        }}\n    }}\n"

    # ---- the four kept kinds ----------------------------------------------------------------

    def partition(self, name, w):
        text = f"auth partition {name} {{\n"
        if self.rng.random() < 0.8:
            text += f"    default-route-domain {self.rng.randrange(0, 4000)}\n"
        if self.rng.random() < 0.7:
            text += self.description("    ")
        text += "}\n"
        w.counts["partitions"] += 1
        w.emit(text, kept=True)

    def pool(self, w):
        r = self.rng
        t = self.tenant()
        name = f"/{t}/{r.choice(['web', 'app', 'api', 'db', 'cache', 'auth'])}_pool_{self.next_id()}"
        self.pool_names.append(name)
        lines = [f"ltm pool {name} {{\n"]
        if r.random() < 0.5:
            lines.append(self.description("    "))
        if r.random() < 0.7:
            lines.append(f"    load-balancing-mode {r.choice(['least-connections-member', 'round-robin', 'weighted-member', 'least-latency-member'])}\n")
        members = r.randint(2, 8)
        lines.append("    members {\n")
        port = r.choice([80, 443, 8080, 8443, 5432, 6379])
        for _ in range(members):
            lines.append(self.member(t, port, w))
        lines.append("    }\n")
        if r.random() < 0.4:
            lines.append(f"    min-active-members {r.randint(1, 3)}\n")
        if r.random() < 0.8:
            monitors = " and ".join(f"/{t}/check_{r.randrange(40)}" for _ in range(r.randint(1, 2)))
            lines.append(f"    monitor {monitors}\n")
        if r.random() < 0.3:
            lines.append("    on-failure reset\n")
        if r.random() < 0.2:
            lines.append(f"    partition {t}\n")
        if r.random() < 0.2:
            lines.append(f"    warmup-seconds {r.choice([10, 30, 120])}\n")
        if self.nested(self.nested_share / 2):
            # Before the members block or right after it, so that properties follow either way.
            place = r.choice([1, lines.index("    }\n", 1) + 1])
            lines.insert(place, self.nested_metadata("    "))
        lines.append("}\n")
        w.counts["pools"] += 1
        w.counts["members"] += members
        w.emit("".join(lines), kept=True)
        return members

    def member(self, tenant, port, w):
        r = self.rng
        if r.random() < 0.12:
            host = f"{r.choice(['svc', 'node', 'backend'])}{r.randrange(100)}.{tenant.lower()}.example.test"
            w.counts["fqdn_members"] += 1
            body = (f"            fqdn {{\n"
                    f"                autopopulate {r.choice(['enabled', 'disabled'])}\n"
                    f"                name {host}\n"
                    f"            }}\n")
            head = f"        /{tenant}/{host}:{port} {{\n"
        else:
            address = self.ipv6() if r.random() < 0.08 else self.ipv4()
            separator = "." if ":" in address else ":"
            body = f"            address {address}\n"
            head = f"        /{tenant}/{address}{separator}{port} {{\n"
        optional = [
            f"            connection-limit {r.choice([0, 500, 2000])}\n",
            f"            monitor /{tenant}/check_{r.randrange(40)}\n",
            f"            priority-group {r.randint(0, 4)}\n",
            f"            ratio {r.randint(1, 10)}\n",
            f"            session {r.choice(['enabled', 'disabled'])}\n",
            f"            state {r.choice(['up', 'down'])}\n",
            "            weight-hint 1\n",
        ]
        body = [body] + [line for line in optional if r.random() < 0.5]
        if r.random() < 0.1:
            body.append(self.metadata("            "))
        if self.nested(self.nested_share):
            body.insert(r.randrange(len(body)), self.nested_metadata("            "))
        return head + "".join(body) + "        }\n"

    def snatpool(self, w):
        r = self.rng
        t = self.tenant()
        name = f"/{t}/snat_pool_{self.next_id()}"
        self.snat_names.append(name)
        members = r.randint(1, 6)
        base = self.ipv4(first=100)
        prefix = base.rsplit(".", 1)[0]
        lines = [f"ltm snatpool {name} {{\n", "    members {\n"]
        lines += [f"        /{t}/{prefix}.{i + 1}\n" for i in range(members)]
        lines.append("    }\n")
        if r.random() < 0.5:
            lines.append(f"    partition {t}\n")
        lines.append("}\n")
        w.counts["snat_pools"] += 1
        w.counts["snat_members"] += members
        w.emit("".join(lines), kept=True)

    def virtual(self, w):
        r = self.rng
        t = self.tenant()
        name = f"/{t}/{r.choice(['www', 'shop', 'api', 'portal', 'vpn', 'mail'])}_vs_{self.next_id()}"
        address = self.ipv6() if r.random() < 0.05 else self.ipv4(first=r.choice([10, 172, 192]))
        port = r.choice([80, 443, 8443, 25, 53])
        separator = "." if ":" in address else ":"
        rd = f"%{r.randint(1, 9)}" if r.random() < 0.2 else ""
        profiles = r.randint(1, 5)
        props = [
            f"    creation-time {self.stamp()}\n",
            f"    destination /{t}/{address}{rd}{separator}{port}\n",
            f"    ip-protocol {r.choice(['tcp', 'udp', 'sctp'])}\n",
            f"    last-modified-time {self.stamp()}\n",
            f"    mask {'ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff' if ':' in address else '255.255.255.255'}\n",
        ]
        if r.random() < 0.6:
            props.append(self.description("    "))
        if self.pool_names and r.random() < 0.85:
            props.append(f"    pool {r.choice(self.pool_names)}\n")
        entries = []
        for i in range(profiles):
            profile = f"/{t}/{r.choice(['web', 'tls', 'tcp-lan', 'tcp-wan', 'compress', 'cache', 'reuse', 'forwarded'])}_{i}"
            if r.random() < 0.5:
                entries.append(f"        {profile} {{ }}\n")
            else:
                side = r.choice(["clientside", "serverside", "all"])
                entries.append(f"        {profile} {{\n            context {side}\n        }}\n")
        props.append("    profiles {\n" + "".join(entries) + "    }\n")
        w.counts["profiles"] += profiles
        if r.random() < 0.6:
            if self.snat_names and r.random() < 0.4:
                snat = f"        pool {r.choice(self.snat_names)}\n        type snat\n"
            else:
                snat = "        type automap\n"
            props.append("    source-address-translation {\n" + snat + "    }\n")
        props.append(f"    source {r.choice(['0.0.0.0/0', '10.0.0.0/8', '192.168.0.0/16'])}\n")
        props.append(f"    translate-address {r.choice(['enabled', 'disabled'])}\n")
        props.append(f"    translate-port {r.choice(['enabled', 'disabled'])}\n")
        if r.random() < 0.5:
            vlans = [f"/{t}/vlan_{r.randrange(10, 4000)}" for _ in range(r.randint(1, 3))]
            if r.random() < 0.5:
                props.append("    vlans {\n" + "".join(f"        {v}\n" for v in vlans) + "    }\n")
            else:
                props.append("    vlans { " + " ".join(vlans) + " }\n")
            props.append("    vlans-enabled\n")
        if self.rule_names and r.random() < 0.5:
            rules = [r.choice(self.rule_names) for _ in range(r.randint(1, 3))]
            props.append("    rules {\n" + "".join(f"        {rule}\n" for rule in rules) + "    }\n")
        if r.random() < 0.3:
            policies = []
            for _ in range(r.randint(1, 2)):
                policy = f"/{t}/policy_{r.randrange(50)}"
                if r.random() < 0.5:
                    policies.append(f"        {policy} {{ }}\n")
                else:
                    policies.append(f"        {policy} {{\n            strategy first-match\n        }}\n")
            props.append("    policies {\n" + "".join(policies) + "    }\n")
        if r.random() < 0.3:
            props.append(f"    partition {t}\n")
        if r.random() < 0.1:
            props.append(f'    security-log-profiles {{ "/{t}/log {self.words(1, 2)}" }}\n')
        if r.random() < 0.1:
            props.append(f"    fw-enforced-policy /{t}/fw_{r.randrange(20)}\n")
        if r.random() < 0.3:
            props.append(self.metadata("    "))
        if r.random() < 0.05:
            props.append("    disabled\n")
        # Properties the stanza skips: plain lines and one-level blocks.
        skipped = [
            f"    connection-limit {r.choice([0, 1000, 25000])}\n",
            f"    rate-limit {r.choice(['disabled', '5000'])}\n",
            "    idle-close enabled\n",
            f"    source-port-mode {r.choice(['keep', 'change'])}\n",
            "    health-weight 0\n",
            f"    stickiness {{\n        /{t}/sticky_{r.randrange(9)}\n    }}\n",
            "    mirror-targets { }\n",
        ]
        props += [line for line in skipped if r.random() < 0.4]
        r.shuffle(props)
        if self.nested(self.nested_share):
            props.insert(r.randrange(len(props)), self.persist(t))
        w.counts["virtual_servers"] += 1
        w.emit(f"ltm virtual {name} {{\n" + "".join(props) + "}\n", kept=True)

    # ---- kinds the parser skips -----------------------------------------------------------

    def monitor(self):
        r = self.rng
        t = self.tenant()
        kind = r.choice(["http", "https", "tcp", "icmp"])
        text = f"ltm monitor {kind} /{t}/check_{r.randrange(40)} {{\n    parent /Common/{kind}-basic\n"
        text += f"    interval {r.choice([5, 10, 30])}\n"
        if kind.startswith("http"):
            text += f'    expect "^status (200|302)"\n'
            text += f'    request "GET /{r.choice(["health", "status", "ping"])} host={t.lower()}.example.test\\r\\n"\n'
        text += f"    retries {r.randint(1, 4)}\n    probe-timeout {r.choice([16, 31, 91])}\n}}\n"
        return text

    def profile(self):
        r = self.rng
        t = self.tenant()
        kind = r.choice(["http", "tcp", "tls-server", "compression", "conn-reuse", "tcp-fast"])
        text = f"ltm profile {kind} /{t}/{kind}_{r.randrange(200)} {{\n    owner-app none\n"
        text += f"    parent /Common/{kind}-base\n"
        if kind == "http":
            text += "    header-limits {\n        max-count 64\n        max-size 32768\n    }\n"
            text += "    forwarded-for insert\n    rewrite-redirects matching\n"
        elif kind == "tls-server":
            text += (f"    certificates {{\n        chain_{r.randrange(50)} {{\n"
                     f"            cert /{t}/site_{r.randrange(50)}.crt\n"
                     f"            key /{t}/site_{r.randrange(50)}.key\n        }}\n    }}\n")
            text += '    cipher-list "strong:modern:!legacy"\n    versions { v12 v13 }\n'
        elif kind == "tcp":
            text += f"    idle-timeout {r.choice([300, 1800, 3600])}\n    delayed-ack disabled\n    buffer-high 131072\n"
        else:
            text += f"    idle-timeout {r.choice([60, 300])}\n"
        return text + "}\n"

    def node(self):
        address = self.ipv4()
        t = self.tenant()
        text = f"ltm node /{t}/{address} {{\n    address {address}\n"
        if self.rng.random() < 0.3:
            text += f"    monitor /{t}/check_{self.rng.randrange(40)}\n"
        if self.rng.random() < 0.2:
            text += self.metadata("    ")
        return text + "}\n"

    def persistence(self):
        r = self.rng
        t = self.tenant()
        return (f"ltm persistence cookie /{t}/sticky_{r.randrange(9)} {{\n    owner-app none\n"
                f"    cookie-label SID{r.randrange(1000)}\n    parent /Common/cookie-base\n"
                f"    lifetime {r.choice(['0', '3600', '43200'])}\n    mode insert\n}}\n")

    def rule(self):
        # A small script language of nested braces; the parser never looks inside.
        r = self.rng
        t = self.tenant()
        name = f"/{t}/rule_{self.next_id()}"
        self.rule_names.append(name)
        host = f"{r.choice(['www', 'shop', 'api'])}.{t.lower()}.example.test"
        body = [
            f"ltm rule {name} {{\n",
            "on request {\n",
            f'    if {{ [lower [req host]] == "{host}" }} {{\n',
            f'        if {{ [req path] prefix "/{r.choice(["old", "legacy", "v1"])}" }} {{\n',
            f'            reply redirect "https://{host}/{r.choice(["new", "v2", "home"])}"\n',
            "        } else {\n",
            f"            use pool /{t}/web_pool_{r.randrange(500)}\n",
            "        }\n",
            "    }\n",
            "    # keep the client address for the back ends\n",
            "    req header set X-Client-Addr [conn peer]\n",
            "}\n",
        ]
        if r.random() < 0.5:
            body += [
                "on response {\n",
                '    resp header drop "Server"\n',
                '    if { [resp status] >= 500 } { note "upstream error [resp status]" }\n',
                "}\n",
            ]
        body.append("}\n")
        return "".join(body)

    def data_group(self):
        r = self.rng
        t = self.tenant()
        lines = [f"ltm data-set internal /{t}/allow_list_{r.randrange(100)} {{\n", "    entries {\n"]
        for _ in range(r.randint(2, 12)):
            lines.append(f"        {self.ipv4(first=r.choice([10, 172, 198]))}/32 {{\n")
            if r.random() < 0.5:
                lines.append(f'            data "{self.words(1, 3)}"\n')
            lines.append("        }\n")
        lines.append(f"    }}\n    kind {r.choice(['ip', 'string'])}\n}}\n")
        return "".join(lines)

    def sys_stanza(self):
        r = self.rng
        choice = r.randrange(5)
        if choice == 0:
            servers = "".join(
                f"        collector_{i} {{\n            host {self.ipv4(first=198)}\n            remote-port 514\n        }}\n"
                for i in range(r.randint(1, 3)))
            return f"sys syslog {{\n    include none\n    remote-servers {{\n{servers}    }}\n}}\n"
        if choice == 1:
            return (f"sys management-route /Common/route_{r.randrange(100)} {{\n"
                    f"    gateway {self.ipv4(first=192)}\n    network default\n}}\n")
        if choice == 2:
            return (f"sys ntp {{\n    servers {{ {self.ipv4(first=198)} {self.ipv4(first=198)} }}\n"
                    f"    timezone {r.choice(['UTC', 'Europe/Berlin', 'America/Chicago'])}\n}}\n")
        if choice == 3:
            return (f"net vlan /Common/vlan_{r.randrange(10, 4000)} {{\n    interfaces {{\n"
                    f"        1.{r.randint(1, 8)} {{\n            tagged\n        }}\n    }}\n"
                    f"    tag {r.randrange(10, 4000)}\n}}\n")
        return (f"sys snmp {{\n    agent-addresses {{ tcp6:161 udp6:161 }}\n    communities {{\n"
                f"        community_{r.randrange(10)} {{\n            community-name ro-{r.randrange(1000)}\n"
                f"            source {self.ipv4()}\n        }}\n    }}\n    sys-contact \"network team\"\n}}\n")

    def comment(self):
        return f"# {self.words(3, 9)}\n"

    def skipped(self):
        kinds = [self.monitor, self.profile, self.profile, self.node, self.node, self.persistence,
                 self.rule, self.data_group, self.sys_stanza, self.comment]
        return self.rng.choice(kinds)()


# The share of stanzas that are kept (pools, virtual servers and SNAT pools, 3:3:1); the rest are
# skipped kinds. The default gives the parser benchmarks a file where most bytes are skipped.
DEFAULT_KEPT_SHARE = 0.14
# The share of virtual servers and of pool members that carry a nested block (of pools, half of
# it): persistence and tool-written metadata are common in real files.
DEFAULT_NESTED_SHARE = 0.3


def generate(size_bytes, seed, out, kept_share=DEFAULT_KEPT_SHARE, nested_share=DEFAULT_NESTED_SHARE):
    rng = random.Random(seed)
    gen = Generator(rng, nested_share)
    w = Writer(out)
    w.emit(f"# generated configuration, seed {seed}\n", kept=False)
    for tenant in gen.tenants:
        gen.partition(tenant, w)
    # A few rules first, so virtual servers have some to name.
    for _ in range(3):
        w.emit(gen.rule(), kept=False)
    while w.size < size_bytes:
        roll = rng.random() / kept_share
        if roll < 3 / 7:
            gen.pool(w)
        elif roll < 6 / 7:
            gen.virtual(w)
        elif roll < 1:
            gen.snatpool(w)
        else:
            w.emit(gen.skipped(), kept=False)
        if rng.random() < 0.05:
            w.emit("\n", kept=False)
    w.flush()
    return w


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--size-mb", type=float, required=True, help="size in MB of 1,000,000 bytes")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--out", required=True)
    parser.add_argument("--kept-share", type=float, default=DEFAULT_KEPT_SHARE,
                        help=f"share of stanzas that are kept kinds, above 0 and at most 1 (default {DEFAULT_KEPT_SHARE})")
    parser.add_argument("--nested-share", type=float, default=DEFAULT_NESTED_SHARE,
                        help="share of virtual servers and of pool members that carry a nested block, from 0 to 1; "
                             f"0 writes none (default {DEFAULT_NESTED_SHARE})")
    args = parser.parse_args()
    if not 0 < args.kept_share <= 1:
        parser.error("--kept-share must be above 0 and at most 1")
    if not 0 <= args.nested_share <= 1:
        parser.error("--nested-share must be from 0 to 1")
    with open(args.out, "wb") as out:
        w = generate(int(args.size_mb * MB), args.seed, out, args.kept_share, args.nested_share)
    with open(args.out + ".counts", "w", encoding="utf-8") as counts:
        for key, value in w.counts.items():
            counts.write(f"{key} {value}\n")
        counts.write(f"seed {args.seed}\n")
        counts.write(f"kept_share {args.kept_share:g}\n")
        counts.write(f"nested_share {args.nested_share:g}\n")
        counts.write(f"bytes {w.size}\n")
        counts.write(f"skipped_bytes {w.skipped_bytes}\n")
    share = 100.0 * w.skipped_bytes / max(w.size, 1)
    print(f"{args.out}: {w.size} bytes, {share:.0f}% in skipped text, "
          + ", ".join(f"{k} {v}" for k, v in w.counts.items()), file=sys.stderr)


if __name__ == "__main__":
    main()
