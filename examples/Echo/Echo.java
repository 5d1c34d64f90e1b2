import brelk.core.Terminal;

/**
 * Reads what you type in the terminal window, line by line, and answers
 * with the line backwards and its length. An empty line ends the program.
 */
public class Echo {

    public static void main() {
        char[] line = new char[40];
        System.out.println("Type a line and press Enter (an empty line stops):");
        while (true) {
            int n = Terminal.readLine(line);
            if (n == 0) {
                break;
            }
            System.out.print("Backwards: ");
            for (int i = n - 1; i >= 0; i--) {
                System.out.print(line[i]);
            }
            System.out.println();
            System.out.println(n + " characters, first one code " + (int) line[0]);
        }
        System.out.println("Bye.");
    }
}
