# Java sources for the limit cases, written at configure time into LINKER_GENERATED_DIR.
# A file is only rewritten when its text changes, so ecj does not run again for nothing.

function(linker_write_java name text)
  set(target "${LINKER_GENERATED_DIR}/${name}.java")
  file(WRITE "${target}.new" "${text}")
  file(COPY_FILE "${target}.new" "${target}" ONLY_IF_DIFFERENT)
  file(REMOVE "${target}.new")
endfunction()

# A main class with `count` distinct string constants ("s0", "s1", ...).
function(linker_strings_program name count)
  set(body "")
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(APPEND body "        kept = \"s${i}\";\n")
  endforeach()
  linker_write_java(${name} "public class ${name} {\n    static Object kept;\n\n    static void main() {\n${body}    }\n}\n")
endfunction()

# A main class with `count` static int fields.
function(linker_statics_program name count)
  set(fields "")
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(APPEND fields "    static int f${i};\n")
  endforeach()
  linker_write_java(${name} "public class ${name} {\n${fields}\n    static void main() {\n        f0 = 1;\n    }\n}\n")
endfunction()

# A main class that calls `count` classes of its own (prefix0.touch() ...).
function(linker_classes_program name prefix count)
  set(calls "")
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(APPEND calls "        ${prefix}${i}.touch();\n")
    linker_write_java(${prefix}${i} "class ${prefix}${i} {\n    static void touch() {\n    }\n}\n")
  endforeach()
  linker_write_java(${name} "public class ${name} {\n    static void main() {\n${calls}    }\n}\n")
endfunction()

file(MAKE_DIRECTORY "${LINKER_GENERATED_DIR}")

linker_strings_program(Strings127 127)
linker_strings_program(Strings128 128)
linker_strings_program(Strings129 129)

# 126 strings of its own plus one literal that three classes share: 127 in all.
set(body "")
foreach(i RANGE 125)
  string(APPEND body "        kept = \"t${i}\";\n")
endforeach()
linker_write_java(SharedStrings "public class SharedStrings {\n    static Object kept;\n\n    static void main() {\n${body}        kept = \"shared\";\n        SharedStringsA.use();\n        SharedStringsB.use();\n    }\n}\n")
linker_write_java(SharedStringsA "class SharedStringsA {\n    static void use() {\n        SharedStrings.kept = \"shared\";\n    }\n}\n")
linker_write_java(SharedStringsB "class SharedStringsB {\n    static void use() {\n        SharedStrings.kept = \"shared\";\n    }\n}\n")

linker_statics_program(Statics127 127)
linker_statics_program(Statics128 128)
linker_statics_program(Statics129 129)

# With the main class, Throwable, Object and OutOfMemoryError: 255 and 256 classes.
linker_classes_program(Classes255 ClassesA 251)
linker_classes_program(Classes256 ClassesB 252)

# A method table of 38 entries: m36 sits at record slot 3 + 7 * 36 = 255, m37 at 262.
set(methods "")
foreach(i RANGE 37)
  string(APPEND methods "    int m${i}() {\n        return ${i};\n    }\n")
endforeach()
linker_write_java(ManyMethods "public class ManyMethods {\n${methods}}\n")
linker_write_java(CallsSlot255 "public class CallsSlot255 {\n    static int result;\n\n    static void main() {\n        result = new ManyMethods().m36();\n    }\n}\n")
linker_write_java(CallsSlot262 "public class CallsSlot262 {\n    static int result;\n\n    static void main() {\n        result = new ManyMethods().m37();\n    }\n}\n")

# Images of a chosen size, made of one long string: about 1000, 6000 and 33000 bytes,
# and one too big for an image.
function(linker_sized_program name length)
  string(REPEAT "x" ${length} text)
  linker_write_java(${name} "public class ${name} {\n    static Object kept;\n\n    static void main() {\n        kept = \"${text}\";\n    }\n}\n")
endfunction()
linker_sized_program(Sized1000 800)
linker_sized_program(Sized6000 5800)
linker_sized_program(Sized33000 32800)
string(REPEAT "y" 40000 half)
linker_write_java(TooBig "public class TooBig {\n    static Object kept;\n\n    static void main() {\n        kept = \"${half}\";\n        kept = \"${half}z\";\n    }\n}\n")

# Local variables: 127 words fit the method record's byte, 128 do not.
function(linker_locals_program name count)
  set(body "")
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(APPEND body "        int v${i} = ${i};\n")
  endforeach()
  linker_write_java(${name} "public class ${name} {\n    static void main() {\n${body}    }\n}\n")
endfunction()
linker_locals_program(Locals127 127)
linker_locals_program(Locals128 128)

# A method whose two statements lie 1200 lines apart: a breakpoint may move that far,
# a pc lookup by line only 999 lines.
string(REPEAT "\n" 1200 gap)
linker_write_java(FarLines "public class FarLines {\n    static int total;\n\n    static void main() {\n        total = 1;\n${gap}        total = 2;\n    }\n}\n")
