import brelk.core.ADC;
import brelk.core.CPU;
import brelk.core.EEPROM;
import brelk.core.PWM;

/**
 * Lights an LED on pin 0 while a button on pin 1 is pressed (the button pulls
 * the pin high), counts the presses on the terminal and keeps the count in the
 * EEPROM at address 30000, so it is still there after a reset. A knob (a
 * potentiometer) on pin 2 sets the brightness of a second LED on pin 3.
 *
 * On the simulated module, the Board window stands in for the parts: click
 * pin 1 to press and release the button, and move the ADC slider to turn the
 * knob.
 */
public class Button {

    static final int LED = CPU.pin0;
    static final int BUTTON = CPU.pin1;
    static final int KNOB = CPU.pin2;
    static final int DIMMED = CPU.pin3;
    static final int COUNT_AT = 30000;

    public static void main() {
        CPU.setInput(BUTTON);
        ADC knob = new ADC(KNOB);
        PWM dimmer = new PWM(DIMMED, 1, 255);
        int presses = EEPROM.eeRead(COUNT_AT);
        if (presses == 255) {
            presses = 0; // a new module's EEPROM reads 255
        }
        System.out.println("Presses so far: " + presses);
        boolean wasPressed = false;
        int lastLevel = -1;
        while (true) {
            boolean pressed = CPU.readPin(BUTTON);
            CPU.writePin(LED, pressed);
            if (pressed && !wasPressed) {
                presses = (presses + 1) & 0xFF;
                EEPROM.eeWrite(COUNT_AT, presses);
                System.out.println("Pressed: " + presses + " in all");
            }
            wasPressed = pressed;
            int level = knob.value();
            if (level != lastLevel) {
                dimmer.update(level + 1, 256 - level);
                lastLevel = level;
            }
            CPU.delay(20);
        }
    }
}
