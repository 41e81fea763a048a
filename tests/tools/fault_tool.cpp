// A test tool that misbehaves in the ways a third-party tool can, chosen by its one parameter,
// "fault", once one of its instances holds one of these values (checked in message 2, the frame):
//   1 never returns, 2 sleeps 10 s in every frame, 3 calls exit(3), 4 leaks 1 MB a frame,
//   5 writes past the particle it was handed.
// Any parameter key but "fault" makes it throw std::out_of_range (a game that holds a parameter of
// another version of the tool). Instances are numbered 1, 2, 3 ... after each reset.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>

#include "halcyra_tool.h"

namespace {

constexpr int MAX_INSTANCES = 16;
std::map<std::string, int32_t> values[MAX_INSTANCES + 1];
int count = 0;

int32_t worst() {
  int32_t fault = 0;
  for (int i = 1; i <= count; ++i) fault = std::max(fault, values[i].at("fault"));
  return fault;
}

}  // namespace

extern "C" intptr_t Main(intptr_t message, intptr_t a, intptr_t b, intptr_t c) {
  switch (message) {
    case TOOL_MSG_LOAD: return 1;
    case TOOL_MSG_RESET: count = 0; return 0;
    case TOOL_MSG_CREATEINSTANCE:
      if (count >= MAX_INSTANCES) return 0;
      values[++count] = {{"fault", 0}};
      return count;
    case TOOL_MSG_SET:
      // at(): a key it does not know throws.
      if (a >= 1 && a <= count) values[a].at(reinterpret_cast<const char*>(b)) = static_cast<int32_t>(c);
      return 0;
    case TOOL_MSG_GET: {
      const char* key = reinterpret_cast<const char*>(a);
      if (b != 0) return b >= 1 && b <= count && std::strcmp(key, "fault") == 0 ? values[b].at("fault") : 0;
      if (std::strcmp(key, TOOL_KEY_NAME) == 0) return reinterpret_cast<intptr_t>("Faulty");
      if (std::strcmp(key, TOOL_KEY_NUMPARAM) == 0) return 1;
      if (std::strcmp(key, TOOL_KEY_PARAM "1") == 0) return reinterpret_cast<intptr_t>("fault");
      return 0;
    }
    case TOOL_MSG_FRAME:
      switch (worst()) {
        case 1:
          for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
        case 2: std::this_thread::sleep_for(std::chrono::seconds(10)); break;
        case 3: std::exit(3);
        case 4: {
          char* leak = static_cast<char*>(std::malloc(1 << 20));
          if (leak != nullptr) std::memset(leak, 1, 1 << 20);
          break;
        }
        case 5: {
          // b is the address of the particle list's head: a particle of its own goes in, and the
          // write runs on past its record over the allocator's word for the next block's size.
          PARTICLE** head = reinterpret_cast<PARTICLE**>(b);
          auto* p = static_cast<PARTICLE*>(std::calloc(1, sizeof(PARTICLE)));
          if (head == nullptr || p == nullptr) break;
          p->life = 5.0f;
          p->next = *head;
          *head = p;
          std::memset(reinterpret_cast<char*>(p) + sizeof(PARTICLE), 0xAB, sizeof(size_t));
          break;
        }
        default: break;
      }
      return 0;
    default: return 0;
  }
}
