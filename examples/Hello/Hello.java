/**
 * The first program: greets you in the terminal window.
 * A program for the module starts in a method "static void main()", without
 * the String[] argument of desktop Java.
 */
public class Hello {

    public static void main() {
        System.out.println("Hello from the Corvane Brelk!");
        int sum = 0;
        for (int i = 1; i <= 10; i++) {
            sum += i;
        }
        System.out.println("1 + 2 + ... + 10 = " + sum);
    }
}
