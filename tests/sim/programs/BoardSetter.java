import brelk.core.ADC;
import brelk.core.CPU;
import brelk.core.EEPROM;
import brelk.core.PWM;

// Leaves the board in a known state and reports what it read from outside.
public class BoardSetter {
    public static void main() {
        CPU.writePin(CPU.pin3, true);
        CPU.writePin(CPU.pin4, false);
        CPU.setInput(CPU.pin8);
        EEPROM.eeWrite(30000, 0x5A);
        ADC adc = new ADC(CPU.pin7);
        PWM pwm = new PWM(CPU.pin5, 10, 30);
        CPU.delay(5);
        System.out.println("adc " + adc.value() + " pin8 " + CPU.readPin(CPU.pin8));
    }
}
