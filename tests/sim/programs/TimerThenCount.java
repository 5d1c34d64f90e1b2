import brelk.core.Timer;

// Waits 300 ms on the timer, then computes for a few seconds of the module's time.
public class TimerThenCount {
    public static void main() {
        Timer timer = new Timer();
        while (!timer.timeout(300)) {
        }
        System.out.println("timed");
        int n = 0;
        for (int round = 0; round < 20; round++) {
            for (int i = 0; i < 10000; i++) {
                n += i;
            }
        }
        System.out.println(n == 12345 ? "unlikely" : "counted");
    }
}
