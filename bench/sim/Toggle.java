import brelk.core.CPU;

// A pin toggled as fast as a program can: every toggle is a change a trace records.
public class Toggle {
    public static void main(String[] args) { main(); }

    public static void main() {
        boolean level = false;
        for (int i = 0; i < 20000; i++) {
            level = !level;
            CPU.writePin(CPU.pin3, level);
        }
    }
}
