# Fails unless README.md links every document of docs/ (its Markdown pages and the pictures'
# README), so that the README's list stays the one index of them.
# Arguments: SOURCE, the top folder of the sources.
file(READ "${SOURCE}/README.md" readme)
file(GLOB documents RELATIVE "${SOURCE}" "${SOURCE}/docs/*.md" "${SOURCE}/docs/images/README")
set(missing)
foreach(document IN LISTS documents)
  string(FIND "${readme}" "](${document})" at)
  if(at EQUAL -1)
    list(APPEND missing "${document}")
  endif()
endforeach()
if(missing)
  list(JOIN missing ", " missing)
  message(FATAL_ERROR "README.md links no ${missing}: add them to its list of documents")
endif()
