package java.lang;

/**
 * The root of every class. The module keeps no class names at run time, so
 * {@link #toString()} cannot name the class; override it where a text matters.
 */
public class Object {

    public Object() {
    }

    /** True when {@code other} is this very object. */
    public boolean equals(Object other) {
        return this == other;
    }

    /** A fixed text; classes with something to say override it. */
    public String toString() {
        return "Object";
    }
}
