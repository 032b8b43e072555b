// Time per call of the path matcher, the service-name lookup and the port question, and proof
// that none of them allocates once warmed up: every allocation function is replaced by one that
// counts its calls, and the counts over the timed loops must stay at zero.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "core/path/ltm_path.hpp"
#include "core/path/path_pattern.hpp"
#include "core/path/service_names.hpp"

namespace {

std::atomic<std::size_t> new_calls{0};
std::atomic<std::size_t> malloc_calls{0};

}  // namespace

// The C allocator, counted (the regular-expression library allocates through it). glibc keeps
// its own entry points under these names.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void __libc_free(void* pointer);

void* malloc(std::size_t size) {
  malloc_calls.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
  malloc_calls.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(count, size);
}
void* realloc(void* pointer, std::size_t size) {
  malloc_calls.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(pointer, size);
}
void free(void* pointer) { __libc_free(pointer); }
}

// The C++ allocator, counted separately.
void* operator new(std::size_t size) {
  new_calls.fetch_add(1, std::memory_order_relaxed);
  if (void* pointer = __libc_malloc(size == 0 ? 1 : size)) return pointer;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* pointer) noexcept { __libc_free(pointer); }
void operator delete[](void* pointer) noexcept { __libc_free(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { __libc_free(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { __libc_free(pointer); }

namespace {

using Clock = std::chrono::steady_clock;

struct Timing {
  double ns_per_call;
  std::size_t allocations;  // inside the timed loop
};

// Runs `call` `iterations` times after one warm-up call.
template <typename Call>
Timing time_calls(std::size_t iterations, Call call) {
  call();
  const std::size_t before = new_calls.load() + malloc_calls.load();
  const Clock::time_point start = Clock::now();
  for (std::size_t i = 0; i < iterations; ++i) call();
  const Clock::time_point stop = Clock::now();
  const double ns = std::chrono::duration<double, std::nano>(stop - start).count();
  return {ns / static_cast<double>(iterations), new_calls.load() + malloc_calls.load() - before};
}

void report(std::string_view label, const Timing& timing) {
  std::printf("  %-44.44s %8.1f ns %10zu\n", std::string(label).c_str(), timing.ns_per_call,
              timing.allocations);
}

volatile std::size_t sink = 0;  // keeps the results alive so the calls are not optimized away

}  // namespace

int main() {
  constexpr std::size_t iterations = 2'000'000;
  std::size_t allocations = 0;
  const auto run = [&](std::string_view label, std::size_t count, auto call) {
    const Timing timing = time_calls(count, call);
    allocations += timing.allocations;
    report(label, timing);
  };
  // The first match compiles the pattern and makes this thread's match data: the one time the
  // matcher allocates, through malloc (the library) and operator new (the pattern text).
  const std::size_t malloc_before = malloc_calls.load();
  const std::size_t new_before = new_calls.load();
  sink = sink + corvane::path::match_path("/Common/vs1").has_value();
  std::printf("first use of match_path: %zu malloc-family calls, %zu operator new calls\n\n",
              malloc_calls.load() - malloc_before, new_calls.load() - new_before);

  std::printf("  %-44s %11s %10s\n", "call", "time", "allocs");

  const std::vector<std::string> paths = {
      "/Common/vs1",
      "/Common/10.1.1.1%2:443",
      "/Common/10.1.1.1:https",
      "10.1.1.1:80",
      "/Common/app.app/vs1",
      "/Tenant_" + std::string(56, 'p') + "/" + std::string(64, 'n') + ":8443",
      "a b",
  };
  for (const std::string& path : paths) {
    run("match_path " + path, iterations, [&] {
      const auto groups = corvane::path::match_path(path);
      sink = sink + (groups ? groups->name.size() : 1);
    });
  }

  for (const std::string_view name : {"https", "ms-wbt-server", "fido", "HTTP", "", "db8::1.80"}) {
    run("service_port " + std::string(name), iterations * 10,
        [&] { sink = sink + corvane::path::service_port(name); });
  }

  const corvane::path::LtmPath path = corvane::path::LtmPath::from_text("/Common/10.1.1.1:https");
  run("LtmPath::port " + std::string(path.val()), iterations, [&] { sink = sink + path.port().value_or(0); });

  // A control that must allocate (the returned string is longer than the small-string buffer),
  // showing that the counters see allocations; not part of the allocation-free claim.
  const Timing control = time_calls(iterations, [&] { sink = sink + path.full_path()->size(); });
  report("control: LtmPath::full_path (allocates)", control);

  std::printf("\nallocations in the allocation-free loops: %zu; in the control loop: %zu\n",
              allocations, control.allocations);
  return allocations == 0 && control.allocations > 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
