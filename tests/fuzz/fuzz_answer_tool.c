/* A tool whose every answer comes from the fuzzer's bytes: accept or refuse the load, texts (or null)
 * for "Name", "texture" and "param"k, and any number for the rest. */
#include <stdint.h>
#include <string.h>

#include "halcyra_tool.h"

static const uint8_t *input;
static size_t inputSize;
static size_t inputAt;
static char texts[8][80];
static unsigned nextText;

HALCYRA_EXPORT void FuzzToolFeed(const uint8_t *data, size_t size) {
  input = data;
  inputSize = size;
  inputAt = 0;
}

static uint8_t take(void) { return inputAt < inputSize ? input[inputAt++] : 0; }

static intptr_t number(void) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= (uint32_t)take() << (8 * i);
  return (intptr_t)(int32_t)v;
}

static intptr_t text(void) {
  uint8_t kind = take();
  if (kind == 0) return 0;
  char *t = texts[nextText++ % 8];
  size_t len = kind % 72;
  for (size_t i = 0; i < len; ++i) t[i] = (char)take();
  t[len] = '\0';
  return (intptr_t)t;
}

HALCYRA_EXPORT intptr_t Main(intptr_t message, intptr_t a, intptr_t b, intptr_t c) {
  (void)b;
  (void)c;
  if (message == TOOL_MSG_GET && a != 0) {
    const char *key = (const char *)a;
    if (strcmp(key, "Name") == 0 || strcmp(key, "texture") == 0 || strncmp(key, "param", 5) == 0) return text();
  }
  return number();
}
