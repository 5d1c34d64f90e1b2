// Prints, then divides by zero without catching it.
public class Faulty {
    public static void main() {
        System.out.println("before"); // first
        int zero = 0;
        System.out.println(10 / zero); // divide
    }
}
