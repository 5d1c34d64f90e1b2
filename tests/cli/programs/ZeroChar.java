import brelk.core.CPU;

// Text with a character 0 in the middle of a message.
public class ZeroChar {
    public static void main(String[] args) { main(); }

    public static void main() {
        char[] text = {'a', 0, 'b', '\n'};
        CPU.message(text, 4);
        System.out.println("after");
    }
}
