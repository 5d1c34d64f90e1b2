import brelk.core.CPU;

/**
 * Blinks an LED on pin 0 (with a resistor of about 470 ohms to ground) ten
 * times a second for five seconds. Change LED to use another pin.
 */
public class Blink {

    static final int LED = CPU.pin0;

    public static void main() {
        for (int i = 0; i < 50; i++) {
            CPU.writePin(LED, true);
            CPU.delay(50);
            CPU.writePin(LED, false);
            CPU.delay(50);
        }
        System.out.println("Blinked 50 times.");
    }
}
