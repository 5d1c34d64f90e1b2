// Calls into a class that has no line tables.
public class Hushed {
    public static void main() {
        int n = 4; // first
        n = Quiet.twice(n); // call
        n = n + 1; // after
    }
}
