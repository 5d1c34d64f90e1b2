import brelk.core.CPU;
import brelk.core.PWM;

// pulseIn and rcTime: a clock from outside, the program's PWM through a wire, a level
// that changes at a scheduled time, and pins that never change.
public class BoardPulse {
    public static void main(String[] args) { main(); }

    public static void main() {
        System.out.println("clock high " + CPU.pulseIn(CPU.pin7, 32767, true));
        System.out.println("clock low " + CPU.pulseIn(CPU.pin7, 32767, false));
        new PWM(CPU.pin6, 30, 70);
        System.out.println("pwm high " + CPU.pulseIn(CPU.pin5, 1000, true));
        System.out.println("pwm low " + CPU.pulseIn(CPU.pin5, 1000, false));
        System.out.println("too long " + CPU.pulseIn(CPU.pin5, 50, false));
        System.out.println("never " + CPU.pulseIn(CPU.pin3, 100, true));
        // pin 4 goes high at 50 ms: rcTime waits while it is low.
        int waited = CPU.rcTime(CPU.pin4, 32767, false);
        System.out.println("rc reached 50 ms " + (waited > 2000 && waited <= 5000));
        System.out.println("rc already changed " + CPU.rcTime(CPU.pin4, 100, false));
        System.out.println("rc timeout " + CPU.rcTime(CPU.pin4, 100, true));
    }
}
