// Objects, fields and virtual calls: bodies of three kinds moving in a box, each
// stepping through its own override, made once and reused (the module has no garbage
// collector). Prints a hash of the positions and the bounces.
public class Bodies {
    public static void main(String[] args) {
        main();
    }

    public static void main() {
        Body[] bodies = new Body[24];
        for (int i = 0; i < bodies.length; i++) {
            int kind = i % 3;
            if (kind == 0) {
                bodies[i] = new Ball(i * 37 % 200, i * 53 % 200, 1 + i % 5, 2 + i % 3);
            } else if (kind == 1) {
                bodies[i] = new Drifter(i * 41 % 200, i * 29 % 200, 3 - i % 7);
            } else {
                bodies[i] = new Orbiter(100, 100, 10 + i);
            }
        }
        Counter bounces = new Counter();
        for (int round = 0; round < 40; round++) {
            for (int t = 0; t < 4000; t++) {
                for (int i = 0; i < bodies.length; i++) {
                    bodies[i].step(bounces);
                }
            }
        }
        int hash = bounces.count & 0x7FFF;
        for (int i = 0; i < bodies.length; i++) {
            hash = (hash * 31 + bodies[i].x() * 3 + bodies[i].y()) & 0x7FFF;
        }
        System.out.println(hash);
    }
}

class Counter {
    int count;

    void add() {
        count++;
    }
}

abstract class Body {
    int x;
    int y;

    Body(int x, int y) {
        this.x = x;
        this.y = y;
    }

    abstract void step(Counter bounces);

    int x() {
        return x;
    }

    int y() {
        return y;
    }
}

class Ball extends Body {
    int dx;
    int dy;

    Ball(int x, int y, int dx, int dy) {
        super(x, y);
        this.dx = dx;
        this.dy = dy;
    }

    void step(Counter bounces) {
        x += dx;
        y += dy;
        if (x < 0 || x > 200) {
            dx = -dx;
            x += dx;
            bounces.add();
        }
        if (y < 0 || y > 200) {
            dy = -dy;
            y += dy;
            bounces.add();
        }
    }
}

class Drifter extends Body {
    int wind;

    Drifter(int x, int y, int wind) {
        super(x, y);
        this.wind = wind;
    }

    void step(Counter bounces) {
        x = (x + wind + 200) % 200;
        y = (y + 1) % 200;
    }
}

class Orbiter extends Body {
    int phase;
    int radius;

    Orbiter(int x, int y, int radius) {
        super(x, y);
        this.radius = radius;
    }

    void step(Counter bounces) {
        phase = (phase + 1) & 63;
        int quarter = phase >> 4;
        int along = phase & 15;
        if (quarter == 0) {
            x = 100 + (along * radius >> 3);
        } else if (quarter == 1) {
            y = 100 + along;
        } else if (quarter == 2) {
            x = 100 + ((15 - along) * radius >> 3);
        } else {
            y = 116 - along;
            if (along == 15) {
                bounces.add();
            }
        }
    }
}
