// The substep follows Bullet's btDiscreteDynamicsWorld::internalSingleStepSimulation,
// btCompoundCollisionAlgorithm::processCollision and btSimulationIslandManager (Bullet 3.24,
// Copyright (c) 2003-2009 Erwin Coumans, zlib licence) for the one case of a lone body: what
// those do for it is done here in the same order, what they do for nothing is left out.
#include "engine/physics/solo_body_world.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

namespace kerb {

namespace {

// What the compound algorithm keeps to itself: its child algorithms are only valid while the
// shape's revision is the one they were made for.
struct CompoundPeek : btCompoundCollisionAlgorithm {
    static int Revision(const btCompoundCollisionAlgorithm& a) {
        return a.*(&CompoundPeek::m_compoundShapeRevision);
    }
    static int Children(const btCompoundCollisionAlgorithm& a) {
        return (a.*(&CompoundPeek::m_childCollisionAlgorithms)).size();
    }
    static bool Swapped(const btCompoundCollisionAlgorithm& a) {
        return a.*(&CompoundPeek::m_isSwapped);
    }
};

// One island: every manifold's key is the same, and Bullet's quicksort still moves them, so
// they are sorted as it sorts them.
struct SameIsland {
    bool operator()(const btPersistentManifold*, const btPersistentManifold*) const {
        return false;
    }
};

}  // namespace

btRigidBody* SoloBodyWorld::LoneBody() {
    if (m_internalPreTickCallback || m_internalTickCallback) return nullptr;
    if (m_constraints.size() || m_predictiveManifolds.size() || m_applySpeculativeContactRestitution)
        return nullptr;
    if (m_nonStaticRigidBodies.size() != 1) return nullptr;
    const btDispatcherInfo& info = getDispatchInfo();
    if (info.m_dispatchFunc != btDispatcherInfo::DISPATCH_DISCRETE ||
        info.m_deterministicOverlappingPairs || !m_islandManager->getSplitIslands())
        return nullptr;
    btRigidBody* body = m_nonStaticRigidBodies[0];
    // Never asleep, so that no island wakes or sleeps.
    if (body->isStaticOrKinematicObject() || body->getActivationState() != DISABLE_DEACTIVATION)
        return nullptr;
    // Kinematic objects wake what they touch, and moving ones are saved each step.
    for (int i = 0; i < m_collisionObjects.size(); ++i) {
        const btCollisionObject* o = m_collisionObjects[i];
        if (o != body && (!o->isStaticObject() || o->isKinematicObject())) return nullptr;
    }
    return body;
}

// Whether Bullet would sweep the body's motion to `predicted` (for predictive contacts and
// for clamping its motion).
bool SoloBodyWorld::Sweeps(const btRigidBody& body, const btTransform& predicted) const {
    btScalar squareMotion = (predicted.getOrigin() - body.getWorldTransform().getOrigin()).length2();
    return getDispatchInfo().m_useContinuous && body.getCcdSquareMotionThreshold() &&
           body.getCcdSquareMotionThreshold() < squareMotion;
}

void SoloBodyWorld::internalSingleStepSimulation(btScalar timeStep) {
    btRigidBody* body = LoneBody();
    if (!body) {
        ++bullet_;
        btDiscreteDynamicsWorld::internalSingleStepSimulation(timeStep);
        return;
    }
    ++solo_;
    body->applyDamping(timeStep);
    body->predictIntegratedTransform(timeStep, body->getInterpolationWorldTransform());

    btDispatcherInfo& info = getDispatchInfo();
    info.m_timeStep = timeStep;
    info.m_stepCount = 0;
    info.m_debugDraw = getDebugDrawer();

    // Bullet predicts the motion again here; nothing changed since, so the prediction above
    // tells whether it sweeps.
    if (Sweeps(*body, body->getInterpolationWorldTransform()))
        createPredictiveContacts(timeStep);
    else
        body->setHitFraction(1.f);

    updateAabbs();
    computeOverlappingPairs();
    if (!CollideOnPlanes(*body))
        getDispatcher()->dispatchAllCollisionPairs(getPairCache(), info, getDispatcher());

    getSolverInfo().m_timeStep = timeStep;
    SolveAlone(*body);
    Integrate(*body, timeStep);
    for (int i = 0; i < m_actions.size(); ++i)
        m_actions[i]->updateAction(this, timeStep);
    updateActivationState(timeStep);
}

// The body's one pair, on a static plane, as the dispatcher and the compound algorithm treat
// it once every part has its own algorithm: the parts' manifolds are refreshed, then each part
// meets the plane (a plane's box holds every part's box, so no part is culled or dropped, and
// each part only touches its own manifold, so their order does not matter). False, with
// nothing done, for any other pair.
bool SoloBodyWorld::CollideOnPlanes(btRigidBody& body) {
    btOverlappingPairCache* pairs = getPairCache();
    if (pairs->getNumOverlappingPairs() != 1 || gCompoundChildShapePairCallback) return false;
    btBroadphasePair& pair = pairs->getOverlappingPairArrayPtr()[0];
    auto* o0 = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    auto* o1 = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    btCollisionObject* other = o0 == &body ? o1 : o1 == &body ? o0 : nullptr;
    if (!other || !other->isStaticObject() ||
        other->getCollisionShape()->getShapeType() != STATIC_PLANE_PROXYTYPE ||
        !body.getCollisionShape()->isCompound())
        return false;
    auto* compound = dynamic_cast<btCompoundCollisionAlgorithm*>(pair.m_algorithm);
    if (!compound || !getDispatcher()->needsCollision(o0, o1)) return false;
    const auto& shape = *static_cast<const btCompoundShape*>(body.getCollisionShape());
    const int parts = shape.getNumChildShapes();
    if (CompoundPeek::Revision(*compound) != shape.getUpdateRevision() ||
        CompoundPeek::Children(*compound) != parts)
        return false;
    for (int i = 0; i < parts; ++i)
        if (!compound->getChildAlgorithm(i)) return false;

    btCollisionObjectWrapper wrap0(nullptr, o0->getCollisionShape(), o0, o0->getWorldTransform(),
                                   -1, -1);
    btCollisionObjectWrapper wrap1(nullptr, o1->getCollisionShape(), o1, o1->getWorldTransform(),
                                   -1, -1);
    btManifoldResult result(&wrap0, &wrap1);
    const bool swapped = CompoundPeek::Swapped(*compound);
    const btCollisionObjectWrapper* bodyWrap = swapped ? &wrap1 : &wrap0;
    const btCollisionObjectWrapper* planeWrap = swapped ? &wrap0 : &wrap1;
    if (bodyWrap->getCollisionObject() != &body) return false;

    for (int i = 0; i < parts; ++i) {
        childManifolds_.resize(0);
        compound->getChildAlgorithm(i)->getAllContactManifolds(childManifolds_);
        for (int m = 0; m < childManifolds_.size(); ++m) {
            if (!childManifolds_[m]->getNumContacts()) continue;
            result.setPersistentManifold(childManifolds_[m]);
            result.refreshContactPoints();
            result.setPersistentManifold(nullptr);
        }
    }
    const bool bodyFirst = result.getBody0Internal() == &body;
    for (int i = 0; i < parts; ++i) {
        const btTransform& childTrans = shape.getChildTransform(i);
        btTransform childWorld = bodyWrap->getWorldTransform() * childTrans;
        btCollisionObjectWrapper partWrap(bodyWrap, shape.getChildShape(i), &body, childWorld,
                                          childTrans, -1, i);
        const btCollisionObjectWrapper* saved;
        if (bodyFirst) {
            saved = result.getBody0Wrap();
            result.setBody0Wrap(&partWrap);
            result.setShapeIdentifiersA(-1, i);
        } else {
            saved = result.getBody1Wrap();
            result.setBody1Wrap(&partWrap);
            result.setShapeIdentifiersB(-1, i);
        }
        compound->getChildAlgorithm(i)->processCollision(&partWrap, planeWrap, getDispatchInfo(),
                                                         &result);
        if (bodyFirst)
            result.setBody0Wrap(saved);
        else
            result.setBody1Wrap(saved);
    }
    return true;
}

// The island manager's one island: the body and every manifold that needs a response, sorted
// as Bullet sorts them, solved in one group as its island callback solves them.
void SoloBodyWorld::SolveAlone(btRigidBody& body) {
    btDispatcher* dispatcher = getDispatcher();
    m_constraintSolver->prepareSolve(getNumCollisionObjects(), dispatcher->getNumManifolds());
    manifolds_.resize(0);
    for (int i = 0; i < dispatcher->getNumManifolds(); ++i) {
        btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        const btCollisionObject* c0 = m->getBody0();
        const btCollisionObject* c1 = m->getBody1();
        bool awake = (c0 && c0->getActivationState() != ISLAND_SLEEPING) ||
                     (c1 && c1->getActivationState() != ISLAND_SLEEPING);
        if (awake && dispatcher->needsResponse(c0, c1)) manifolds_.push_back(m);
    }
    manifolds_.quickSort(SameIsland());
    btCollisionObject* bodies[] = {&body};
    getConstraintSolver()->solveGroup(bodies, 1, manifolds_.size() ? &manifolds_[0] : nullptr,
                                      manifolds_.size(), nullptr, 0, getSolverInfo(),
                                      getDebugDrawer(), dispatcher);
    m_constraintSolver->allSolved(getSolverInfo(), getDebugDrawer());
}

void SoloBodyWorld::Integrate(btRigidBody& body, btScalar timeStep) {
    btTransform predicted;
    body.setHitFraction(1.f);
    body.predictIntegratedTransform(timeStep, predicted);
    if (Sweeps(body, predicted)) {
        integrateTransforms(timeStep);  // Bullet's own clamps the motion to what it hits
        return;
    }
    body.proceedToTransform(predicted);
}

}  // namespace kerb
