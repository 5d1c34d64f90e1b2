import brelk.core.CPU;
import brelk.core.PWM;

// count: edges of a clock from outside, then of the program's own PWM through a wire.
public class BoardCount {
    public static void main(String[] args) { main(); }

    public static void main() {
        System.out.println("clock rising " + CPU.count(CPU.pin7, 100, true));
        System.out.println("clock falling " + CPU.count(CPU.pin7, 100, false));
        new PWM(CPU.pin6, 50, 50);
        System.out.println("pwm rising " + CPU.count(CPU.pin5, 100, true));
        System.out.println("quiet " + CPU.count(CPU.pin4, 10, true));
    }
}
