import java.io.BufferedReader;
import java.io.File;
import java.io.FileDescriptor;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.InputStreamReader;
import java.io.OutputStream;
import java.io.PrintStream;
import java.io.PrintWriter;
import java.io.StringWriter;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.util.ArrayList;
import java.util.List;

import org.eclipse.jdt.internal.compiler.batch.Main;

/**
 * Keeps ecj's batch compiler loaded in one JVM so the IDE does not pay a JVM start per
 * compile. Host tooling, never module code.
 *
 * Requests on standard input: one line per argument, "+" and the argument with "\\",
 * "\n" and "\r" escaped as \\, \n and \r; a line "." runs the compiler. Each answer on
 * standard output: a line "RESULT status length", then that many bytes of UTF-8 text,
 * what ecj wrote to its output followed by what it wrote to its error stream. The
 * status is the one the ecj command exits with: 0, or 255 on failure. The server ends
 * when its input ends.
 *
 * Started with "--warm-up LIBRARY", it first compiles a small program against that boot
 * class path, writing nothing: loading and compiling ecj's own code is most of a first
 * compile's time, and the IDE starts the server long before the user's first build.
 */
public final class CompileServer {
    private CompileServer() {
    }

    public static void main(String[] arguments) throws IOException {
        BufferedReader requests = new BufferedReader(
            new InputStreamReader(System.in, StandardCharsets.UTF_8));
        OutputStream answers = new FileOutputStream(FileDescriptor.out);
        // Anything printed outside ecj's own writers must not corrupt the answers.
        System.setOut(new PrintStream(OutputStream.nullOutputStream()));
        if (arguments.length == 2 && arguments[0].equals("--warm-up")) {
            warmUp(arguments[1]);
        }
        List<String> request = new ArrayList<>();
        String line;
        while ((line = requests.readLine()) != null) {
            if (line.startsWith("+")) {
                request.add(unescape(line.substring(1)));
            } else if (line.equals(".")) {
                answer(answers, request.toArray(new String[0]));
                request.clear();
            }
        }
    }

    private static final String WARM_UP_SOURCE =
        "public class WarmUp {\n"
        + "    private static int[] values = new int[8];\n"
        + "    private int count;\n"
        + "    static int sum(int n) { int s = 0; for (int i = 0; i < n; i++) { s += values[i % 8] * i; } return s; }\n"
        + "    public static void main(String[] args) {\n"
        + "        StringBuffer text = new StringBuffer(\"sum \");\n"
        + "        WarmUp w = new WarmUp();\n"
        + "        w.count = sum(10);\n"
        + "        switch (w.count) { case 1: text.append('a'); break; default: text.append(w.count); }\n"
        + "        try { System.out.println(text.toString()); } catch (RuntimeException e) { w.count = -1; }\n"
        + "    }\n"
        + "}\n";

    // Failures here only mean the first real compile is slower.
    private static void warmUp(String library) {
        File folder = null;
        try {
            folder = Files.createTempDirectory("corvane-warm").toFile();
            File source = new File(folder, "WarmUp.java");
            Files.write(source.toPath(), WARM_UP_SOURCE.getBytes(StandardCharsets.UTF_8));
            StringWriter sink = new StringWriter();
            try (PrintWriter writer = new PrintWriter(sink)) {
                new Main(writer, writer, false, null, null).compile(new String[] {
                    "-1.3", "-g", "-preserveAllLocals", "-encoding", "UTF-8", "-Xemacs",
                    "-bootclasspath", library, "-d", "none", source.getPath()});
            }
            source.delete();
        } catch (IOException | RuntimeException e) {
            // nothing to report
        } finally {
            if (folder != null) {
                folder.delete();
            }
        }
    }

    private static void answer(OutputStream answers, String[] arguments) throws IOException {
        StringWriter out = new StringWriter();
        StringWriter err = new StringWriter();
        int status;
        try (PrintWriter outWriter = new PrintWriter(out); PrintWriter errWriter = new PrintWriter(err)) {
            Main compiler = new Main(outWriter, errWriter, false, null, null);
            status = compiler.compile(arguments) ? 0 : 255;
        } catch (RuntimeException | Error e) {
            e.printStackTrace(new PrintWriter(err, true));
            status = 255;
        }
        byte[] text = (out.toString() + err.toString()).getBytes(StandardCharsets.UTF_8);
        String header = "RESULT " + status + " " + text.length + "\n";
        answers.write(header.getBytes(StandardCharsets.UTF_8));
        answers.write(text);
        answers.flush();
    }

    private static String unescape(String text) {
        StringBuilder result = new StringBuilder(text.length());
        for (int i = 0; i < text.length(); i++) {
            char c = text.charAt(i);
            if (c == '\\' && i + 1 < text.length()) {
                char next = text.charAt(++i);
                result.append(next == 'n' ? '\n' : next == 'r' ? '\r' : next);
            } else {
                result.append(c);
            }
        }
        return result.toString();
    }
}
