"""Load-balancer configuration text as Python objects, with JSON, YAML, TOML, CSV and dict forms."""

from collections.abc import Sequence
from typing import Any, Literal, NoReturn, SupportsIndex, TypedDict, final, overload, type_check_only

from typing_extensions import CapsuleType

__all__ = ["LTM", "partition", "PoolMember", "MemberFqdn", "Pool", "Virtual", "Snat", "SnatPool", "LtmPath", "Table"]

_TableName = Literal["virtual-servers", "pools", "pool-members", "snat-pool-members", "profiles", "partitions"]
_Change = tuple[Literal["partition", "virtual", "pool", "snatpool"], Literal["added", "removed", "changed"], str,
                int | None, int | None, dict[str, Any] | None, dict[str, Any] | None]

TABLES: tuple[_TableName, ...]
"""The names LTM.table() takes, in order."""

@final
class LtmPath:
    """An object path such as "/Common/10.1.1.1%2:https", held as text; components are read on demand."""

    def __new__(cls, path: str) -> LtmPath:
        """Build a path from text with surrounding white space removed; any text is accepted."""
    def val(self) -> str:
        """The path text."""
    def name(self) -> str:
        """The name component; RuntimeError when the text is not an object path."""
    def partition(self, default_partition: str | None = None) -> str | None:
        """The partition component, else default_partition."""
    def rd(self) -> int | None:
        """The route domain after "%", or None."""
    def port(self) -> int | None:
        """The port after ":"; a service name gives its number, or 65535 when unknown."""
    def address(self) -> str | None:
        """The name component as a canonical IP address, or None when it is not one."""
    def full_path(self, default_partition: str | None = None) -> str:
        """"/partition/rest"; RuntimeError "Invalid partition name!" when no partition is known."""
    def __eq__(self, other: object) -> bool:
        """Paths are equal when their texts are equal byte for byte."""
    def __hash__(self) -> int:
        """The hash of the path text."""
    def __len__(self) -> int:
        """The length of the path text in UTF-8 bytes."""
    def __bool__(self) -> bool:
        """True when the path text is not empty."""
    def __reduce__(self) -> tuple[Any, tuple[str, bytes]]:
        """Pickles as corvane._from_state("LtmPath", state): the text exactly as held."""
    def __copy__(self) -> LtmPath:
        """A new path with the same text."""
    def __deepcopy__(self, memo: dict[int, Any]) -> LtmPath:
        """The same as __copy__: the object holds no Python object to copy further."""

@final
class partition:
    """An administrative partition ("auth partition" stanza)."""

    def __new__(cls, input: str) -> partition:
        """Parse one partition stanza; RuntimeError with the parse error when it does not parse."""
    @property
    def name(self) -> str:
        """The partition's name."""
    @name.setter
    def name(self, value: str) -> None: ...
    @property
    def rd(self) -> int:
        """The default route domain, 0 to 65535."""
    @rd.setter
    def rd(self, value: SupportsIndex) -> None: ...
    @property
    def description(self) -> str:
        """Free text."""
    @description.setter
    def description(self, value: str) -> None: ...
    @staticmethod
    def from_json(json: str) -> partition:
        """Read a partition from JSON; RuntimeError with the reader's message on failure."""
    @staticmethod
    def from_yaml(yaml: str) -> partition:
        """Read a partition from YAML; RuntimeError with the reader's message on failure."""
    @staticmethod
    def from_toml(toml: str) -> partition:
        """Read a partition from TOML; RuntimeError with the reader's message on failure."""
    def to_json(self) -> str:
        """Compact JSON."""
    def to_yaml(self) -> str:
        """Block-style YAML."""
    def to_toml(self) -> str:
        """A TOML document."""
    def try_to_csv(self) -> str:
        """A CSV header line and one record line."""
    def to_dict(self) -> dict[str, Any]:
        """A new dict keyed by the serialized field names."""
    def __reduce__(self) -> tuple[Any, tuple[str, bytes]]:
        """Pickles as corvane._from_state("partition", state): every field, those JSON leaves out included."""
    def __copy__(self) -> partition:
        """A new partition holding a copy of every field; it shares nothing with this one."""
    def __deepcopy__(self, memo: dict[int, Any]) -> partition:
        """The same as __copy__: the object holds no Python object to copy further."""

@type_check_only
@final
class Profile:
    """One profile of a virtual server; reached as type(virtual.profiles[0]), not a module attribute."""

    def __new__(cls) -> Profile:
        """An empty profile."""
    @staticmethod
    def new_default() -> Profile:
        """An empty profile."""
    @property
    def name(self) -> str:
        """The profile's name."""
    @name.setter
    def name(self, value: str) -> None: ...
    @property
    def context(self) -> str | None:
        """The side the profile applies to (for example "clientside"), or None."""
    @context.setter
    def context(self, value: str | None) -> None: ...
    @staticmethod
    def from_json(json: str) -> Profile:
        """Read a profile from JSON; RuntimeError with the reader's message on failure."""
    @staticmethod
    def from_yaml(yaml: str) -> Profile:
        """Read a profile from YAML; RuntimeError with the reader's message on failure."""
    @staticmethod
    def from_toml(toml: str) -> Profile:
        """Read a profile from TOML; RuntimeError with the reader's message on failure."""
    def to_json(self) -> str:
        """Compact JSON."""
    def to_yaml(self) -> str:
        """Block-style YAML."""
    def to_toml(self) -> str:
        """A TOML document."""
    def try_to_csv(self) -> str:
        """A CSV header line and one record line."""
    def to_dict(self) -> dict[str, Any]:
        """A new dict keyed by the serialized field names."""
    def __reduce__(self) -> tuple[Any, tuple[str, bytes]]:
        """Pickles as corvane._from_state("Profile", state): every field, those JSON leaves out included."""
    def __copy__(self) -> Profile:
        """A new profile holding a copy of every field; it shares nothing with this one."""
    def __deepcopy__(self, memo: dict[int, Any]) -> Profile:
        """The same as __copy__: the object holds no Python object to copy further."""

@final
class Snat:
    """A virtual server's source-address translation: a type and an optional pool."""

    def __new__(cls) -> Snat:
        """An empty translation setting."""
    @staticmethod
    def new_default() -> Snat:
        """An empty translation setting."""
    @property
    def type_(self) -> str:
        """The translation type, for example "automap" (serialized as "type")."""
    @type_.setter
    def type_(self, value: str) -> None: ...
    @property
    def pool(self) -> str:
        """The SNAT pool used, or ""."""
    @pool.setter
    def pool(self, value: str) -> None: ...
    def __repr_(self) -> str:
        """The class's own text form; repr() gives the default object form."""
    @staticmethod
    def from_json(json: str) -> Snat:
        """Read a translation setting from JSON; RuntimeError with the reader's message on failure."""
    @staticmethod
    def from_yaml(yaml: str) -> Snat:
        """Read a translation setting from YAML; RuntimeError with the reader's message on failure."""
    @staticmethod
    def from_toml(toml: str) -> Snat:
        """Read a translation setting from TOML; RuntimeError with the reader's message on failure."""
    def to_json(self) -> str:
        """Compact JSON."""
    def to_yaml(self) -> str:
        """Block-style YAML."""
    def to_toml(self) -> str:
        """A TOML document."""
    def try_to_csv(self) -> str:
        """A CSV header line and one record line."""
    def to_dict(self) -> dict[str, Any]:
        """A new dict keyed by the serialized field names."""
    def __reduce__(self) -> tuple[Any, tuple[str, bytes]]:
        """Pickles as corvane._from_state("Snat", state): every field, those JSON leaves out included."""
    def __copy__(self) -> Snat:
        """A new translation setting holding a copy of every field; it shares nothing with this one."""
    def __deepcopy__(self, memo: dict[int, Any]) -> Snat:
        """The same as __copy__: the object holds no Python object to copy further."""

@final
class Virtual:
    """A virtual server ("ltm virtual" stanza); every read returns a copy, so change it by assigning back."""

    def __new__(cls, input: str) -> Virtual:
        """Parse one virtual server stanza; RuntimeError with the parse error when it does not parse."""
    @staticmethod
    def new_default() -> Virtual:
        """An empty virtual server."""
    @property
    def name(self) -> LtmPath:
        """The virtual server's path; setting it from a str also sets partition."""
    @name.setter
    def name(self, value: str) -> None: ...
    @property
    def destination(self) -> LtmPath:
        """The listening address and port; set from a str."""
    @destination.setter
    def destination(self, value: str) -> None: ...
    @property
    def description(self) -> str:
        """Free text."""
    @description.setter
    def description(self, value: str) -> None: ...
    @property
    def partition(self) -> str:
        """The partition given in the stanza, or the name's partition after name is set."""
    @partition.setter
    def partition(self, value: str) -> None: ...
    @property
    def ip_protocol(self) -> str:
        """The IP protocol, for example "tcp"."""
    @ip_protocol.setter
    def ip_protocol(self, value: str) -> None: ...
    @property
    def creation_time(self) -> str | None:
        """The creation time as written, or None."""
    @creation_time.setter
    def creation_time(self, value: str | None) -> None: ...
    @property
    def last_modified_time(self) -> str | None:
        """The last modification time as written, or None."""
    @last_modified_time.setter
    def last_modified_time(self, value: str | None) -> None: ...
    @property
    def profiles(self) -> list[Profile]:
        """Copies of the profiles; set from a sequence of Profile objects."""
    @profiles.setter
    def profiles(self, value: Sequence[Profile]) -> None: ...
    @property
    def mask(self) -> str:
        """The destination mask."""
    @mask.setter
    def mask(self, value: str) -> None: ...
    @property
    def pool(self) -> LtmPath:
        """The default pool's path (empty when none); set from a str."""
    @pool.setter
    def pool(self, value: str) -> None: ...
    @property
    def snat(self) -> Snat:
        """A copy of the source-address translation; assign a Snat to change it."""
    @snat.setter
    def snat(self, value: Snat) -> None: ...
    @property
    def translate_address(self) -> str:
        """The address translation setting."""
    @translate_address.setter
    def translate_address(self, value: str) -> None: ...
    @property
    def translate_port(self) -> str:
        """The port translation setting."""
    @translate_port.setter
    def translate_port(self, value: str) -> None: ...
    @property
    def vlans(self) -> list[str]:
        """The VLANs listed; set from a sequence of str (not a str)."""
    @vlans.setter
    def vlans(self, value: Sequence[str]) -> None: ...
    @property
    def vlans_enabled(self) -> bool:
        """Whether the listed VLANs are the ones enabled."""
    @vlans_enabled.setter
    def vlans_enabled(self, value: bool) -> None: ...
    @property
    def source(self) -> str:
        """The source address filter."""
    @source.setter
    def source(self, value: str) -> None: ...
    @property
    def disabled(self) -> bool:
        """Whether the virtual server is disabled."""
    @disabled.setter
    def disabled(self, value: bool) -> None: ...
    @property
    def rules(self) -> list[str]:
        """The rules listed; set from a sequence of str (not a str)."""
    @rules.setter
    def rules(self, value: Sequence[str]) -> None: ...
    @property
    def policies(self) -> list[tuple[str, list[str]]]:
        """(name, settings) pairs; set from a sequence of 2-tuples (a list item is refused)."""
    @policies.setter
    def policies(self, value: Sequence[tuple[str, Sequence[str]]]) -> None: ...
    @property
    def fw_enforced_policy(self) -> str | None:
        """The enforced firewall policy, or None."""
    @fw_enforced_policy.setter
    def fw_enforced_policy(self, value: str | None) -> None: ...
    @property
    def security_log_profiles(self) -> list[str]:
        """The security log profiles listed; set from a sequence of str (not a str)."""
    @security_log_profiles.setter
    def security_log_profiles(self, value: Sequence[str]) -> None: ...
    @staticmethod
    def from_json(json: str) -> Virtual:
        """Read a virtual server from JSON; RuntimeError with the reader's message on failure."""
    @staticmethod
    def from_yaml(yaml: str) -> Virtual:
        """Read a virtual server from YAML; RuntimeError with the reader's message on failure."""
    @staticmethod
    def from_toml(toml: str) -> Virtual:
        """Read a virtual server from TOML; RuntimeError with the reader's message on failure."""
    def to_json(self) -> str:
        """Compact JSON."""
    def to_yaml(self) -> str:
        """Block-style YAML."""
    def to_toml(self) -> str:
        """A TOML document."""
    def try_to_csv(self) -> str:
        """A CSV header line and one record line; ValueError when a list or the snat is written."""
    def to_dict(self) -> dict[str, Any]:
        """A new dict keyed by the serialized field names."""
    def __reduce__(self) -> tuple[Any, tuple[str, bytes]]:
        """Pickles as corvane._from_state("Virtual", state): every field, those JSON leaves out included."""
    def __copy__(self) -> Virtual:
        """A new virtual server holding a copy of every field; it shares nothing with this one."""
    def __deepcopy__(self, memo: dict[int, Any]) -> Virtual:
        """The same as __copy__: the object holds no Python object to copy further."""

@final
class MemberFqdn:
    """A pool member's DNS settings."""

    def __new__(cls, name: str) -> MemberFqdn:
        """Settings for the DNS name `name`, with autopopulate "disabled"."""
    @property
    def autopopulate(self) -> str:
        """The auto-populate setting, for example "disabled"."""
    @autopopulate.setter
    def autopopulate(self, value: str) -> None: ...
    @property
    def name(self) -> str:
        """The DNS name."""
    @name.setter
    def name(self, value: str) -> None: ...
    @staticmethod
    def from_json(json: str) -> MemberFqdn:
        """Read DNS settings from JSON; RuntimeError with the reader's message on failure."""
    @staticmethod
    def from_yaml(yaml: str) -> MemberFqdn:
        """Read DNS settings from YAML; RuntimeError with the reader's message on failure."""
    @staticmethod
    def from_toml(toml: str) -> MemberFqdn:
        """Read DNS settings from TOML; RuntimeError with the reader's message on failure."""
    def to_json(self) -> str:
        """Compact JSON."""
    def to_yaml(self) -> str:
        """Block-style YAML."""
    def to_toml(self) -> str:
        """A TOML document."""
    def try_to_csv(self) -> str:
        """A CSV header line and one record line."""
    def to_dict(self) -> dict[str, Any]:
        """A new dict keyed by the serialized field names."""
    def __reduce__(self) -> tuple[Any, tuple[str, bytes]]:
        """Pickles as corvane._from_state("MemberFqdn", state): every field, those JSON leaves out included."""
    def __copy__(self) -> MemberFqdn:
        """A new DNS setting holding a copy of every field; it shares nothing with this one."""
    def __deepcopy__(self, memo: dict[int, Any]) -> MemberFqdn:
        """The same as __copy__: the object holds no Python object to copy further."""

@final
class PoolMember:
    """One member of a pool; every read returns a copy, so change it by assigning back."""

    def __new__(cls, name: str) -> PoolMember:
        """A default member named `name` (surrounding white space removed)."""
    @staticmethod
    def new_default() -> PoolMember:
        """A member with every default value and an empty name."""
    @property
    def name(self) -> LtmPath:
        """The member's name; set from an LtmPath."""
    @name.setter
    def name(self, value: LtmPath) -> None: ...
    @property
    def destination(self) -> str:
        """The address or DNS name the member is reached at."""
    @destination.setter
    def destination(self, value: str) -> None: ...
    @property
    def priority_group(self) -> int:
        """The priority group, 0 to 65535."""
    @priority_group.setter
    def priority_group(self, value: SupportsIndex) -> None: ...
    @property
    def session(self) -> str:
        """The session setting as written."""
    @session.setter
    def session(self, value: str) -> None: ...
    @property
    def state(self) -> str:
        """The state setting as written."""
    @state.setter
    def state(self, value: str) -> None: ...
    @property
    def fqdn(self) -> MemberFqdn:
        """A copy of the DNS settings; assign a MemberFqdn to change them."""
    @fqdn.setter
    def fqdn(self, value: MemberFqdn) -> None: ...
    @property
    def monitor(self) -> str:
        """The member's health monitor setting."""
    @monitor.setter
    def monitor(self, value: str) -> None: ...
    @property
    def ratio(self) -> int:
        """The load-balancing ratio, 0 to 65535."""
    @ratio.setter
    def ratio(self, value: SupportsIndex) -> None: ...
    @property
    def port(self) -> str:
        """The port of the member's path as written ("80", "https", "any"), or ""."""
    @port.setter
    def port(self, value: str) -> None: ...
    def get_dest_ip(self) -> str:
        """The IPv4 address of a destination such as "/Common/10.1.1.1%2:80", or ""."""
    @staticmethod
    def from_json(json: str) -> PoolMember:
        """Read a member from JSON; RuntimeError with the reader's message on failure."""
    @staticmethod
    def from_yaml(yaml: str) -> PoolMember:
        """Read a member from YAML; RuntimeError with the reader's message on failure."""
    @staticmethod
    def from_toml(toml: str) -> PoolMember:
        """Read a member from TOML; RuntimeError with the reader's message on failure."""
    def to_json(self) -> str:
        """Compact JSON."""
    def to_yaml(self) -> str:
        """Block-style YAML."""
    def to_toml(self) -> str:
        """A TOML document."""
    def try_to_csv(self) -> str:
        """A CSV header line and one record line; ValueError when the DNS settings are written."""
    def to_dict(self) -> dict[str, Any]:
        """A new dict keyed by the serialized field names."""
    def __reduce__(self) -> tuple[Any, tuple[str, bytes]]:
        """Pickles as corvane._from_state("PoolMember", state): every field, those JSON leaves out included."""
    def __copy__(self) -> PoolMember:
        """A new member holding a copy of every field; it shares nothing with this one."""
    def __deepcopy__(self, memo: dict[int, Any]) -> PoolMember:
        """The same as __copy__: the object holds no Python object to copy further."""

@final
class Pool:
    """A pool ("ltm pool" stanza); every read returns a copy, so change it by assigning back."""

    def __new__(cls, input: str) -> Pool:
        """Parse one pool stanza; RuntimeError with the parse error when it does not parse."""
    @property
    def name(self) -> LtmPath:
        """The pool's name without its partition; set from an LtmPath."""
    @name.setter
    def name(self, value: LtmPath) -> None: ...
    @property
    def members(self) -> list[PoolMember]:
        """Copies of the members; set from a sequence of PoolMember objects."""
    @members.setter
    def members(self, value: Sequence[PoolMember]) -> None: ...
    @property
    def monitor(self) -> str:
        """The health monitor setting."""
    @monitor.setter
    def monitor(self, value: str) -> None: ...
    @property
    def description(self) -> str:
        """Free text."""
    @description.setter
    def description(self, value: str) -> None: ...
    @property
    def min_active_members(self) -> int:
        """The minimum number of active members, 0 to 65535."""
    @min_active_members.setter
    def min_active_members(self, value: SupportsIndex) -> None: ...
    @property
    def lb_mode(self) -> str:
        """The load-balancing mode, for example "round-robin"."""
    @lb_mode.setter
    def lb_mode(self, value: str) -> None: ...
    @property
    def partition(self) -> str:
        """The partition the pool was declared in ("Common" when its path names none)."""
    @partition.setter
    def partition(self, value: str) -> None: ...
    def get_partition(self, default_partition: str | None = None) -> str:
        """The name's partition, else the stored partition when not blank, else default_partition,
        else "Common"."""
    def get_full_path(self, default_partition: str | None = None) -> str:
        """The name's full path, with the stored partition (when not blank) or default_partition
        for a name without one; RuntimeError when no partition is known."""
    @staticmethod
    def from_json(json: str) -> Pool:
        """Read a pool from JSON; RuntimeError with the reader's message on failure."""
    @staticmethod
    def from_yaml(yaml: str) -> Pool:
        """Read a pool from YAML; RuntimeError with the reader's message on failure."""
    @staticmethod
    def from_toml(toml: str) -> Pool:
        """Read a pool from TOML; RuntimeError with the reader's message on failure."""
    def to_json(self) -> str:
        """Compact JSON."""
    def to_yaml(self) -> str:
        """Block-style YAML."""
    def to_toml(self) -> str:
        """A TOML document."""
    def try_to_csv(self) -> str:
        """A CSV header line and one record line; ValueError for a pool with members."""
    def to_dict(self) -> dict[str, Any]:
        """A new dict keyed by the serialized field names."""
    def __reduce__(self) -> tuple[Any, tuple[str, bytes]]:
        """Pickles as corvane._from_state("Pool", state): every field, those JSON leaves out included."""
    def __copy__(self) -> Pool:
        """A new pool holding a copy of every field; it shares nothing with this one."""
    def __deepcopy__(self, memo: dict[int, Any]) -> Pool:
        """The same as __copy__: the object holds no Python object to copy further."""

@final
class SnatPool:
    """A SNAT pool ("ltm snatpool" stanza): a named list of translation addresses."""

    def __new__(cls, input: str) -> SnatPool:
        """Parse one SNAT pool stanza; RuntimeError with the parse error when it does not parse."""
    @staticmethod
    def new_default() -> SnatPool:
        """An empty SNAT pool."""
    @property
    def name(self) -> LtmPath:
        """The SNAT pool's whole path; set from an LtmPath."""
    @name.setter
    def name(self, value: LtmPath) -> None: ...
    @property
    def members(self) -> list[str]:
        """The translation addresses; set from a sequence of str (not a str)."""
    @members.setter
    def members(self, value: Sequence[str]) -> None: ...
    @property
    def partition(self) -> str:
        """The partition given in the stanza, or ""."""
    @partition.setter
    def partition(self, value: str) -> None: ...
    @staticmethod
    def from_json(json: str) -> SnatPool:
        """Read a SNAT pool from JSON; RuntimeError with the reader's message on failure."""
    @staticmethod
    def from_yaml(yaml: str) -> SnatPool:
        """Read a SNAT pool from YAML; RuntimeError with the reader's message on failure."""
    @staticmethod
    def from_toml(toml: str) -> SnatPool:
        """Read a SNAT pool from TOML; RuntimeError with the reader's message on failure."""
    def to_json(self) -> str:
        """Compact JSON."""
    def to_yaml(self) -> str:
        """Block-style YAML."""
    def to_toml(self) -> str:
        """A TOML document."""
    def try_to_csv(self) -> str:
        """Always ValueError: the member list cannot be written as CSV."""
    def to_dict(self) -> dict[str, Any]:
        """A new dict keyed by the serialized field names."""
    def __reduce__(self) -> tuple[Any, tuple[str, bytes]]:
        """Pickles as corvane._from_state("SnatPool", state): every field, those JSON leaves out included."""
    def __copy__(self) -> SnatPool:
        """A new SNAT pool holding a copy of every field; it shares nothing with this one."""
    def __deepcopy__(self, memo: dict[int, Any]) -> SnatPool:
        """The same as __copy__: the object holds no Python object to copy further."""

@final
class LTM:
    """A whole configuration: partitions, virtual servers, pools and SNAT pools, each read as a list of copies."""

    def __new__(cls, val: str) -> LTM:
        """Parse a whole configuration text; stanzas of other kinds, and stanzas that do not parse, are skipped."""
    @staticmethod
    def new_default() -> LTM:
        """A configuration with four empty lists."""
    @property
    def partitions(self) -> list[partition]:
        """Copies of the partitions; set from a sequence of partition objects."""
    @partitions.setter
    def partitions(self, value: Sequence[partition]) -> None: ...
    @property
    def virtual_servers(self) -> list[Virtual]:
        """Copies of the virtual servers; set from a sequence of Virtual objects."""
    @virtual_servers.setter
    def virtual_servers(self, value: Sequence[Virtual]) -> None: ...
    @property
    def pools(self) -> list[Pool]:
        """Copies of the pools; set from a sequence of Pool objects."""
    @pools.setter
    def pools(self, value: Sequence[Pool]) -> None: ...
    @property
    def snat_pools(self) -> list[SnatPool]:
        """Copies of the SNAT pools; set from a sequence of SnatPool objects."""
    @snat_pools.setter
    def snat_pools(self, value: Sequence[SnatPool]) -> None: ...
    @staticmethod
    def from_json(json: str) -> LTM:
        """Read a configuration from JSON; RuntimeError with the reader's message on failure."""
    @staticmethod
    def from_yaml(yaml: str) -> LTM:
        """Read a configuration from YAML; RuntimeError with the reader's message on failure."""
    @staticmethod
    def from_toml(toml: str) -> LTM:
        """Read a configuration from TOML; RuntimeError with the reader's message on failure."""
    def to_json(self) -> str:
        """Compact JSON."""
    def to_yaml(self) -> str:
        """Block-style YAML."""
    def to_toml(self) -> str:
        """A TOML document."""
    def try_to_csv(self) -> str:
        """Always ValueError: a configuration holds lists, which CSV cannot."""
    def to_dict(self) -> dict[str, Any]:
        """A new dict keyed by the serialized field names."""
    def __reduce__(self) -> tuple[Any, tuple[str, bytes]]:
        """Pickles as corvane._from_state("LTM", state): every field, those JSON leaves out included."""
    def __copy__(self) -> LTM:
        """A new configuration holding a copy of every field; it shares nothing with this one."""
    def __deepcopy__(self, memo: dict[int, Any]) -> LTM:
        """The same as __copy__: the object holds no Python object to copy further."""
    def column(self, path: str) -> list[Any]:
        """The values at an attribute path ("virtual_servers.snat.pool"), one per record, as the dict
        form writes them, without making the records' objects; a path through a list
        ("pools.members.state") gives a list per record. AttributeError when a name on the path is
        not an attribute there."""
    def columns(self, paths: Sequence[str]) -> tuple[list[Any], ...]:
        """The columns of one to eight paths that differ only in their last name, read in one walk;
        ValueError for paths that differ before it."""
    def table(self, name: _TableName) -> Table:
        """One of the flat tables (TABLES), built now from the records; ValueError listing the names
        for any other name."""
    def changes(self, after: LTM) -> list[_Change]:
        """What differs from this configuration to `after`, record by record: partitions by name,
        the others by full path. A tuple per record added, removed or changed: (kind, action, path,
        place before, place after, dict before, dict after), a place and dict None on the side
        without it and a dict holding every field; partitions, virtual servers, pools, then SNAT
        pools, each by path. Unchanged records make no object."""

@final
class Table:
    """A flat table of an LTM, made by LTM.table(): a row per object of one kind, a column per field
    of its record and a few derived ones. Arrow consumers (pyarrow, polars, duckdb) read it through
    the PyCapsule interface; a copy, which the LTM's later changes do not reach."""

    @property
    def name(self) -> _TableName:
        """The table's name, as LTM.table() took it."""
    @property
    def column_names(self) -> list[str]:
        """The columns' names, in order."""
    @property
    def num_rows(self) -> int:
        """The number of rows."""
    def __len__(self) -> int:
        """The number of rows."""
    def __arrow_c_schema__(self) -> CapsuleType:
        """A capsule "arrow_schema" holding the Arrow schema of a row: a struct of the columns."""
    def __arrow_c_stream__(self, requested_schema: object | None = None) -> CapsuleType:
        """A capsule "arrow_array_stream" holding an Arrow stream of the rows; a requested schema
        is not looked at."""
    def to_csv(self, *, header: bool = True, leading: tuple[str, str] | None = None) -> str:
        """The table as CSV: a header of the column names, a line per row, CRLF line ends, a list's
        items a line within one cell. Without `header`, the rows alone. `leading` is a (name,
        value) pair: a first column of that name holding the value in every row, which keeps
        apart the rows of several configurations written as one table; ValueError when the table
        has a column of that name."""
    def __copy__(self) -> Table:
        """A new table sharing the cells, which never change."""
    def __deepcopy__(self, memo: dict[int, Any]) -> Table:
        """The same as __copy__: the table holds no Python object to copy further."""
    def __reduce__(self) -> NoReturn:
        """TypeError: a table does not pickle; pickle the LTM and call table() again."""

_StanzaKind = Literal["partition", "virtual", "pool", "snatpool"]

@type_check_only
class MetStanza(TypedDict):
    """A stanza of a kept kind that the reader met: its header's name as written, the line (from 1)
    and the character offset of its keyword, and the parser's error when it was not read."""

    kind: _StanzaKind
    path: str
    line: int
    offset: int
    read: bool
    error: str | None

@type_check_only
class RefusedValue(TypedDict):
    """A value that a read stanza refused: its stanza, the line, the key, the value as written and
    what the object holds for the key instead."""

    kind: _StanzaKind
    path: str
    line: int
    key: str
    value: str
    kept: str | int | bool | None

@type_check_only
class ReadReport(TypedDict):
    """What a reading met: the stanzas in text order, the values refused, and whether the reader
    added the Common partition."""

    stanzas: list[MetStanza]
    refused: list[RefusedValue]
    common_added: bool

@type_check_only
class MetStanzas(TypedDict):
    """The stanzas met, by column: the i-th of each list belongs to the i-th stanza."""

    kind: list[_StanzaKind]
    path: list[str]
    line: list[int]
    offset: list[int]
    read: list[bool]
    error: list[str | None]

@type_check_only
class RefusedValues(TypedDict):
    """The values refused, by column."""

    kind: list[_StanzaKind]
    path: list[str]
    line: list[int]
    key: list[str]
    value: list[str]
    kept: list[str | int | bool | None]

@type_check_only
class ReadReportColumns(TypedDict):
    """A reading's report with its lists by column, as DataFrame constructors take them."""

    stanzas: MetStanzas
    refused: RefusedValues
    common_added: bool

@overload
def read(text: str, columns: Literal[False] | None = None) -> tuple[LTM, ReadReport]:
    """LTM(text), and the report of its reading: every stanza of the four kinds met, read or not
    (with the parser's error), every value a read stanza refused, and whether Common was added."""
@overload
def read(text: str, columns: Literal[True]) -> tuple[LTM, ReadReportColumns]:
    """The same, with the report's lists as dicts of lists, one per key."""
