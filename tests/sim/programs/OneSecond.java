import brelk.core.CPU;

// Waits one second between two lines.
public class OneSecond {
    public static void main() {
        System.out.println("before");
        CPU.delay(1000);
        System.out.println("after");
    }
}
