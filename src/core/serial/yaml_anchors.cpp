/*
 * Kept events, their scalar text and each anchor's range in them grow only while some anchored
 * node is open; a depth count tells when each node ends, and an alias is kept as a reference that
 * replay follows.
 */
#include "core/serial/yaml_anchors.hpp"

namespace corvane::serial {

void YamlAnchors::keep(const Kept& event) {
  if (!open_.empty()) kept_.push_back(event);
}

void YamlAnchors::close_ended() {
  // Completes every anchored node that started at the depth the last event brought back.
  while (!open_.empty() && open_.back().depth == depth_) {
    Anchored& anchored = anchors_[open_.back().anchor];
    anchored.end = kept_.size();
    anchored.complete = true;
    open_.pop_back();
  }
}

void YamlAnchors::record(const YamlNodeEvent& event, std::string_view anchor) {
  if (!anchor.empty()) {
    const std::size_t index = anchors_.size();
    anchors_.push_back({kept_.size(), kept_.size(), false});
    // A repeated anchor name now names this newest node.
    latest_.insert_or_assign(std::string(anchor), index);
    open_.push_back({index, depth_});
  }
  Kept kept{event.kind, event.plain, false, 0, event.position, 0, 0};
  if (!open_.empty() && event.kind == EventKind::scalar) {
    kept.text_begin = text_.size();
    kept.text_size = event.text.size();
    text_ += event.text;
  }
  keep(kept);
  switch (event.kind) {
    case EventKind::map_start:
    case EventKind::seq_start:
      ++depth_;
      return;  // a collection's node ends at its end event
    case EventKind::end:
      if (depth_ > 0) --depth_;
      break;
    case EventKind::scalar:
      break;
  }
  close_ended();
}

YamlAnchors::AliasTarget YamlAnchors::alias(std::string_view name) {
  const auto found = latest_.find(std::string(name));
  if (found == latest_.end()) return {Lookup::unknown, 0};
  // Not complete means the alias lies inside the node it names.
  if (!anchors_[found->second].complete) return {Lookup::recursive, 0};
  keep(Kept{EventKind::scalar, false, true, found->second, {}, 0, 0});
  return {Lookup::found, found->second};
}

}  // namespace corvane::serial
