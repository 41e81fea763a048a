# The README shows the SDK's template tool in full: the two must not drift apart.
file(READ ${README} readme)
file(READ ${TEMPLATE} template)
string(FIND "${readme}" "```c\n${template}```" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the tool in README.md is not ${TEMPLATE}")
endif()
