# Writes a program near the linker's limits into OUT_DIR: CLASSES classes sharing
# STRINGS distinct string constants and STATICS static fields, a class hierarchy with
# virtual calls, and a main class Big that reaches them all.
foreach(var OUT_DIR CLASSES STRINGS STATICS)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "GenerateBigProgram: ${var} not set")
  endif()
endforeach()
file(MAKE_DIRECTORY "${OUT_DIR}")

set(calls "")
math(EXPR last "${CLASSES} - 1")
foreach(c RANGE ${last})
  # Class c gets the strings and statics whose number modulo CLASSES is c.
  set(body "")
  set(fields "")
  math(EXPR s_last "${STRINGS} - 1")
  foreach(s RANGE ${s_last})
    math(EXPR owner "${s} % ${CLASSES}")
    if(owner EQUAL c)
      string(APPEND body "        if (n == ${s}) t = \"text number ${s}\";\n")
    endif()
  endforeach()
  math(EXPR f_last "${STATICS} - 1")
  foreach(f RANGE ${f_last})
    math(EXPR owner "${f} % ${CLASSES}")
    if(owner EQUAL c)
      string(APPEND fields "    static int s${f};\n")
      string(APPEND body "        s${f} += n;\n")
    endif()
  endforeach()
  math(EXPR group "${c} % 4")
  if(group EQUAL 0)
    set(super "")
  else()
    math(EXPR parent "${c} - 1")
    set(super " extends Gen${parent}")
  endif()
  file(WRITE "${OUT_DIR}/Gen${c}.java"
"public class Gen${c}${super} {
${fields}    int value${c};

    public int work(int n) {
        int sum = 0;
        for (int i = 0; i < n; i++) {
            sum += (i * 3) ^ value${c};
        }
        return sum;
    }

    public static String run(int n) {
        String t = null;
${body}        int[] data = new int[8];
        for (int i = 0; i < data.length; i++) data[i] = i * n;
        Gen${c} g = new Gen${c}();
        g.value${c} = g.work(data[3]);
        return t;
    }
}
")
  string(APPEND calls "        Gen${c}.run(${c});\n")
endforeach()

file(WRITE "${OUT_DIR}/Big.java"
"public class Big {
    public static void main() {
${calls}    }
}
")
