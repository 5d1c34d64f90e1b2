/**
 * A small class hierarchy: every shape answers name() and area() in its own
 * way, and main calls them without knowing which shape it holds (virtual
 * calls). Bad sizes are refused with an exception of our own; a division by
 * zero is caught like any other exception.
 */
public class Shapes {

    public static void main() {
        Shape[] shapes = new Shape[4];
        shapes[0] = new Rectangle(3, 4);
        shapes[1] = new Square(5);
        shapes[2] = new Circle(10);
        shapes[3] = new Square(2);

        int total = 0;
        for (int i = 0; i < shapes.length; i++) {
            Shape s = shapes[i];
            System.out.println(s.name() + " has area " + s.area());
            total += s.area();
            if (s instanceof Rectangle) {
                System.out.println("  and it has corners");
            }
        }
        System.out.println("Total area: " + total);
        System.out.println("Average area: " + average(total, shapes.length));
        System.out.println("Average of none: " + average(total, 0));

        try {
            new Square(-1);
            System.out.println("not reached");
        } catch (ShapeException e) {
            System.out.println("Refused: " + e.getMessage());
        } finally {
            System.out.println("Checked the sizes.");
        }
    }

    static int average(int total, int count) {
        try {
            return total / count;
        } catch (ArithmeticException e) {
            // count was 0: there is no average
            return 0;
        }
    }
}

/** Thrown for a size a shape cannot have. */
class ShapeException extends RuntimeException {

    ShapeException(String message) {
        super(message);
    }
}

/** What every shape can say about itself; each kind of shape overrides it. */
class Shape {

    String name() {
        return "Shape";
    }

    int area() {
        return 0;
    }

    static int checkSize(int size) {
        if (size <= 0) {
            throw new ShapeException("size must be above 0");
        }
        return size;
    }
}

class Rectangle extends Shape {

    private int width;
    private int height;

    Rectangle(int width, int height) {
        this.width = checkSize(width);
        this.height = checkSize(height);
    }

    String name() {
        return "Rectangle " + width + "x" + height;
    }

    int area() {
        return width * height;
    }
}

class Square extends Rectangle {

    Square(int side) {
        super(side, side);
    }

    String name() {
        return "Square (a " + super.name() + ")";
    }
}

class Circle extends Shape {

    private int radius;

    Circle(int radius) {
        this.radius = checkSize(radius);
    }

    String name() {
        return "Circle of radius " + radius;
    }

    // pi is about 22/7; ints are 16 bits, so keep radius * radius * 22 below 32768.
    int area() {
        return radius * radius * 22 / 7;
    }
}
